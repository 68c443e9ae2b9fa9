/*
 * Holds one self-contained HTML page as a compile-time string, which the studio gives to the
 * native text hook at its start and again from the test-page button. Its input, counter, moving
 * ball and tall gap give typing, clicking, animation and scrolling something to act on without
 * loading other files.
 */
#pragma once
// The built-in test page that the studio hands to the native page hook (1,497 bytes of HTML).
#include <string_view>

namespace studio {

// The "page" delimiter lets the quotes and brackets of the HTML and script stand unescaped; the
// text ends at the same word after a closing bracket.
inline constexpr std::string_view kTestPage = R"page(<!doctype html>
<html lang="zh"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width">
<style>
body{font:18px sans-serif;color:#29493e;background:#fffdf5;max-width:740px;margin:56px auto;padding:24px}
h1{font-size:38px}
button,input{font:inherit;padding:12px;border:1px solid #b8cbb8;border-radius:8px}
button{background:#28785e;color:#fff;cursor:pointer}
section{margin:28px 0;padding:24px;border:1px solid #d5e3d0;border-radius:12px}
small{color:#728578}
p{line-height:1.8}
#ball{width:44px;height:44px;background:#d8ab56;border-radius:50%;animation:m 3s ease-in-out infinite alternate}
@keyframes m{to{transform:translateX(500px)}}
</style></head><body>
<small>PELUCLASS · Qt WebEngine 网页测试</small>
<h1>网页素材，也能在课堂内操作</h1>
<p>这是内嵌网页测试：输入、点击、动画和滚动都由 WebKit 原生处理。</p>
<section>学生回答 <input id="answer" placeholder="试试输入中文">
<p><button id="count">点击互动</button> <b id="result">0</b> 次</p></section>
<section><div id="ball"></div><p>移动圆点用于检查动画与窗口缩放。</p></section>
<section><h2>滚动测试</h2><p>继续向下滚动。切换到 PDF 后再返回，页面状态应保留。</p>
<div style="height:360px"></div><p id="bottom">已到达页面底部。</p></section>
<script>var r=document.getElementById("result");document.getElementById("count").onclick=function(){r.textContent=Number(r.textContent)+1}</script>
</body></html>
)page";

}  // namespace studio
