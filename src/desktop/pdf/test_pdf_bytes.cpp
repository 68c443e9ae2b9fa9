// Made by scripts/make-test-pdf; edit that script, not these bytes.
#include "desktop/pdf/test_pdf.hpp"

namespace pdf {

std::string_view test_pdf_bytes() {
  static constexpr std::string_view kBytes = R"pdf(%PDF-1.4
%PeluClass test lesson -----------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
1 0 obj
<< /F1 2 0 R /F2 3 0 R >>
endobj
2 0 obj
<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /Name /F1 >>
endobj
3 0 obj
<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding /Name /F2 >>
endobj
4 0 obj
<< /Type /Page /Parent 10 0 R /MediaBox [0 0 600 760] /Contents 11 0 R /Resources << /Font 1 0 R /ProcSet [/PDF /Text] >> /Rotate 0 >>
endobj
5 0 obj
<< /Type /Page /Parent 10 0 R /MediaBox [0 0 600 760] /Contents 12 0 R /Resources << /Font 1 0 R /ProcSet [/PDF /Text] >> /Rotate 0 >>
endobj
6 0 obj
<< /Type /Page /Parent 10 0 R /MediaBox [0 0 600 760] /Contents 13 0 R /Resources << /Font 1 0 R /ProcSet [/PDF /Text] >> /Rotate 0 >>
endobj
7 0 obj
<< /Type /Page /Parent 10 0 R /MediaBox [0 0 820 560] /Contents 14 0 R /Resources << /Font 1 0 R /ProcSet [/PDF /Text] >> /Rotate 0 >>
endobj
8 0 obj
<< /Type /Catalog /Pages 10 0 R /PageMode /UseNone >>
endobj
9 0 obj
<< /Author (anonymous) /Creator (anonymous) /Title (untitled) /Subject (unspecified) /CreationDate (D:20250101000000+00'00') /ModDate (D:20250101000000+00'00') /Trapped /False >>
endobj
10 0 obj
<< /Type /Pages /Count 4 /Kids [4 0 R 5 0 R 6 0 R 7 0 R] >>
endobj
11 0 obj
<< /Filter [/ASCII85Decode /FlateDecode] /Length 971 >>
stream
GhSE^9lC\"&A@Zcjp4lHqV0k:BN$OcMOI)OES55udS5<OM5pQ%k)FSKJ=s\$p)D'@c%frP.'5@@<
E0fM1t4`$+&M%Y'K,P8/`+.4e+o7T@qi[8CF1<5I58IH=FoH`-2`0eDa-r\:[$ea17R+UhVQU>h+
]9Ko^VL0k0r#]*R2@HF?W;X5=e8"fc78C2b:q"6ukWMj)3JVZu+RpT+h^%f+kA&Ko=!c@K(.I1_a
6hoeY."]B7S%r6_qF6B186-&[q^$A-';+3;ebKh-r6Z_HBkTT2>m.QP3E1PEu!<&UUY%$%P('KF$
K5e/QYe<#81@W10-THg'6+gsA$"&H/[Rge5J'/7!<=V=Me\"P+m33-lcgdra"&>W">=gAVg=d'#3
A?Aq\VC8<ar/3kOA:61qAO.I%1N!;KOYK`SW2tfg&MHndN?+g&)LFdcK,#=knBr%.3^6FQeeg>D>
B"=0B-bG*aj$e@*\?o8)(qK?7Tp,h#pGrSd?Kt,+LtAVe;daR<KMF+=`K?gX&@)FomhM_Z8WDT7=
oProEbPQ_m9_;6&_sA#UU9,hO>1(*5h;t0Z51RP4bmk'Aa$D`T#+!C8gpX\LoqbcDm::-$^`48cD
6l,Dp-,O9T>&6I8.KTXI@9*5h;;(ulM"?Wg>l)mkpomgrhKGF5R1H_=buW\St5!MJl;"PF`7Pul\
l.&KZ%8:U`3VP#d$3tO@udD=ZZjlI=&Ur,>SkUacZ`q@E&S01S<Z]("'c(;[(F^\a`r#aCJ554AM
M>FUt*6JQ$WV\%aBocKp?9bf0[+k=jWh8UD1CUiP24IT=?gHiGd?i+lV\S+HdWW1SGPAK#eM$4F]
`sg'i"mjD)kQeQ+TDG5LKj<


































































































~>
endstream
endobj
12 0 obj
<< /Filter [/ASCII85Decode /FlateDecode] /Length 980 >>
stream
GhSE^9lJKG&A@ZcL)W[K]AL4a(7N+6<DaF/E&<U(PWB,V)cck2baZ#2:l,7/m(V0>Hh4N&d=kJU<
)JqcCXCSe&Kaj-itrJQ%B\K7=O?;d+`1ntibR7<?<u'ng/*C\$q:*-Uj';SY@mLtnn^M)\\>eP;n
ABf?.,)2$X1d:MtaUR6*nNYC#'mL+D+NelKfW2]GJ]9:##)2W8DOjp&2=EqjWBgrORe^,')O?:\;
0bRYJE=\YlI^mC,_PBcpZ>R];/J[>6,>J8[W6VC1qc1`'^jhDmkRH*<->q$Kga'CVVK+f9'p>dY^
#J[GSPR5%QeoV./TL(f*'>T/:JiZokB@*LVJ^d0JYF??cRSfDZCCRT<Fal&_b6>kXQEO7T6!`Cd7
$#7R!<s01hR)\\MpqfM\Z4RNR!a1k/)p")!O_R0n7I7F,Z(eAF+9b]5,H;T^=:9_I2P\[q6q(3fg
dl;$WS*Mt'R(aFV+Q!:`"/`UFI#"%,KN<,J4]s8?e0j?F!XXEm_qmicE_'(N>5,!A)aM8FIA?+Q=
(+6P[ghU#V[g$>n@@;<I%!Z1$e=8+3EO[N[M[TO(:f$YuZ[*-_M<^1F&p6jB(NUW$ja.->o+4[$W
nc"$qkgSq28/S4s-iZAqFl&+V]7j,l%81Y0;tW-m$,/]V3?^,ta:=/,CR?MgHjn7`,X\i]:jYK<*
5:tc%,D2\]$%-Z1Y`SoZAi0Zn;H[V!B@tYDkHZmb=O7S=rOo@=!XE8(r*.?9e?V[-+0ND_n9ssg^
VAXgM[kEU'[GgHCm(KF1#G,W'4oMJMRM1#&G?_)=Wok&>\Ll@D9gdg=qOsR#]7!0g^>Dl(hX0&Do
oIXEnaBet9nhaHaoNG&oPPfO!a:@_JH



































































































~>
endstream
endobj
13 0 obj
<< /Filter [/ASCII85Decode /FlateDecode] /Length 982 >>
stream
GhSE^9lJKG&A@Zcjp4lHme<lFKr/*Y'fD,(UN)j%e;9<O..lCQDq9(u,mkXWH*c?$k$od6$`+Q:U
+?bf5u[eKHpE7D@o1Z6[!_Io60D=([%YI%YA#*Sl_<OF%4*FJ:rL-;l0[ZeQOEY/I5.AOh;7#83S
hq4Y3FEs'eO%h`B.7NVqGODZu1s6&2Pcnlg,`3][)bkY$TN9NZS&bn=,"VrORSXU2\de#C>h34`u
MhmJ<]R8%,IQ^3)[)>LRbN@MDj32!@C[T`oi<OYe*"#L_Cn20n?f[H,"RU?*nE]h`H3@7!Z@iT+`
>T!N2;PVQaCqWL?[[RLgYQ<Y>]f],RNSm]f%)'D0p?jo-&,bLTF9e2ZR<QX0qUI&hS98Bl3A-,@Y
3XKQC(fphRK=Jql?grc/`apM9('LoqiAQc>)'d[`b)3F27'WJgbod0kRhMe]XB5isPW#9kpd@PSA
)8VNaed[T:__5"c_X6YYf%'L\TO3NBJ%:oUju2CSR9s#A90-F4.aH77aA;OajUtu&S'h'H]4C,>>
$^U"j4)N-NlCEcRoJ4dAf;Pka6MFegL#J7c9+Wj<GD&ENBm!h?bTb*6a5=0DX//0.Mije\n3qSJG
9sG9htX,VkIB6a2F*<S$^(m84qF#Wra>I)c/P#+\O.UZM7uL`[^7Qn-R2+Kp2j-H*7n5i8.+@V`9
G/!MqX>T;^c!!bQ-7WGps&ND/cJZY"(Ef:^lFO(FXX)XnS5LLX?LR%,JgLJtppFk.D?^N<!gSS0R
+4H0'pR@L;p"K98H2HGtr=eY-a"@7g*h"n=mJ@>mL[+[DgMTB$\)s5_eP??s`B%8qr@Mkfh7gS#m
B1afr]R9jWUTgP3FU+3h@8OQs+=Mr







































































































~>
endstream
endobj
14 0 obj
<< /Filter [/ASCII85Decode /FlateDecode] /Length 525 >>
stream
GhRRDb>*[T']&X$B;nHY1,(E?Xt"SCVP]HRb7WsUnn<QNWF,,-4ITqm(Yh$;\`_c"87>X:/.i"C>
>M!MJ:>;C/\%C+3lCgV0uj19L9qPr.87=AXO<95irr+R2I*skEVgNc:[p967aYt]>i6[(E&u&*o*
fUU`HR-Q&B:K@UBX;N`GFFAX.2IR\S`c4+6sR,2T*@IZ<mqOo""n1_$Y6^VG1M0]u1$,XD.31<Q,
)TD)S&&qT>fqmB.oX0da/Y[WsVh?sUdQ(J('02NTc+!npQnb+Z3Wg7]($[J&kWK^BB8*%Ef0O@,;
q"7gfYL$E?\;rfan,Re]A^DC@?]"7Al/1H_^-ceA'VB&fEcVSP3/Y^GPXK26bf=<U.Sn>`Q]#d[n
nh//.S0tt3&kQ)6pb^*!i1i?a-n)eqZ`T75MP`7DnTSFAB@X.<>\_"1RA.0c#4`9<HD"U




































































~>
endstream
endobj
xref
0 15
0000000000 65535 f 
0000000314 00000 n 
0000000355 00000 n 
0000000462 00000 n 
0000000574 00000 n 
0000000724 00000 n 
0000000874 00000 n 
0000001024 00000 n 
0000001174 00000 n 
0000001243 00000 n 
0000001437 00000 n 
0000001513 00000 n 
0000002574 00000 n 
0000003644 00000 n 
0000004716 00000 n 
trailer
<< /Size 15 /Root 8 0 R /Info 9 0 R /ID [<7f3c1a9e5b2d4c6f8a0b1c2d3e4f5061> <7f3c1a9e5b2d4c6f8a0b1c2d3e4f5061>]                                                            >>
startxref
5331
%%EOF
)pdf";
  return kBytes;
}

}  // namespace pdf
