# The modules of src/: one library each, over its folders (less the folders and files of other
# modules inside them) or over the files it names, in the layer src/README.md gives it, linked
# with the modules it uses and only those. A module uses modules listed before it, of its own
# layer or a lower one. scripts/check-layers reads this list: the includes of a module's files
# and the links of its folder's CMakeLists.txt must stay within what it uses, directly or
# through the modules it uses.
#
# pelu_module(<lib> <folder>... LAYER <n> [FILES <file>...] [USES <module>...] [OPTIONAL])
# FILES: the module's files inside its one folder; the folder's other files are another
#   module's.
# OPTIONAL: the folder's CMakeLists.txt makes the library when what it needs is found; users
#   link it only then.
pelu_module(core_base core/base LAYER 1)
pelu_module(core_model core/model LAYER 2 USES core_base)
pelu_module(core_scene core/scene LAYER 2 USES core_model)
pelu_module(core_rtc_auth core/rtc_auth LAYER 2 USES core_base)
pelu_module(core_media_diagnostics core/media_diagnostics LAYER 2 USES core_base)
pelu_module(core_courseware core/courseware LAYER 3 USES core_scene)
pelu_module(core_materials core/materials LAYER 3 USES core_courseware)
pelu_module(core_control core/control LAYER 3 USES core_materials)
pelu_module(core_literacy core/literacy LAYER 3 USES core_media_diagnostics core_control)
pelu_module(core_media_diagnostics_sending core/media_diagnostics/sending LAYER 3
  USES core_media_diagnostics core_control)
pelu_module(core_realtime core/realtime LAYER 4 USES core_literacy)
pelu_module(core_transport core/transport LAYER 4 USES core_realtime)
pelu_module(core_checks core/checks LAYER 5 USES core_transport)

pelu_module(gui desktop/gui LAYER 6 USES core_base)
pelu_module(call_hand_over desktop/native/call LAYER 7 FILES hand_over.hpp sound_track.hpp)
pelu_module(call_host desktop/native/call LAYER 7 USES core_base call_hand_over)
pelu_module(call_system desktop/native/call/system LAYER 7 USES call_host OPTIONAL)
pelu_module(call_webrtc desktop/native/call/webrtc LAYER 7
  USES core_model core_rtc_auth call_host OPTIONAL)
pelu_module(desktop_native desktop/native LAYER 7 USES core_control gui call_hand_over)
pelu_module(call_bridge desktop/native/call LAYER 7 FILES bridge.cpp bridge.hpp
  USES core_rtc_auth core_realtime call_host call_system desktop_native)
pelu_module(workspace_ui desktop/workspace/ui LAYER 7 USES gui)
pelu_module(workspace_input desktop/workspace/input LAYER 7 USES core_scene gui)
pelu_module(workspace_members desktop/workspace/members LAYER 7
  USES core_control workspace_ui workspace_input)
pelu_module(workspace_room desktop/workspace/room LAYER 7 USES workspace_ui)
pelu_module(workspace_room_live desktop/workspace/room/live LAYER 7 USES core_realtime)
pelu_module(workspace_paste desktop/workspace/paste LAYER 7 USES gui)
pelu_module(workspace_classroom_screen desktop/workspace/classroom_screen LAYER 7
  USES workspace_ui)
pelu_module(check_support desktop/check_support LAYER 7
  USES core_scene core_media_diagnostics gui desktop_native)
pelu_module(desktop_pdf desktop/pdf LAYER 8 USES desktop_native)
pelu_module(desktop_tray desktop/tray LAYER 8 USES desktop_native)
pelu_module(desktop_call_session desktop/call_session LAYER 8 USES core_transport call_bridge workspace_ui
  check_support)
pelu_module(desktop_scene desktop/scene LAYER 9
  USES workspace_ui workspace_input check_support desktop_pdf)
pelu_module(desktop_board_checks desktop/scene/checks desktop/scene/video_checks
  desktop/scene/courseware_check LAYER 9 USES desktop_scene desktop_call_session)
pelu_module(desktop_scene_ink desktop/scene_ink LAYER 9 USES core_scene)
pelu_module(desktop_cloud_scene desktop/cloud_scene LAYER 10
  USES core_checks workspace_room_live desktop_scene)
pelu_module(desktop_cloud_scene_checks desktop/cloud_scene_checks LAYER 10
  USES check_support desktop_cloud_scene)
pelu_module(desktop_library_web desktop/library_web LAYER 10 USES workspace_ui desktop_pdf)
pelu_module(desktop_library_video desktop/library_video LAYER 10 USES desktop_scene)
pelu_module(desktop_library desktop/library LAYER 10
  USES desktop_cloud_scene desktop_library_web desktop_library_video)
pelu_module(desktop_studio desktop/studio LAYER 10 USES call_bridge desktop_scene)
pelu_module(desktop_scene_checks desktop/scene_checks LAYER 10 USES desktop_board_checks)
pelu_module(desktop_classroom desktop/classroom LAYER 11
  USES workspace_room workspace_paste workspace_classroom_screen desktop_scene desktop_call_session)
pelu_module(desktop_classroom_windows desktop/classroom_windows LAYER 11 USES gui)
pelu_module(desktop_held_board desktop/held_board LAYER 11 USES desktop_cloud_scene)
pelu_module(desktop_room desktop/room LAYER 12
  USES call_system desktop_cloud_scene desktop_cloud_scene_checks desktop_classroom)
pelu_module(desktop_room_checks desktop/room_checks LAYER 12 USES core_scene desktop_room)
pelu_module(desktop_layout_check desktop/layout_check LAYER 12
  USES core_control check_support desktop_room desktop_room_checks)
pelu_module(desktop_classroom_ink_check desktop/classroom_ink_check LAYER 12
  USES check_support desktop_classroom)
pelu_module(desktop_classroom_volume_check desktop/classroom_volume_check LAYER 12
  USES check_support desktop_classroom)
pelu_module(desktop_paste_check desktop/paste_check LAYER 12 USES check_support desktop_classroom)
pelu_module(desktop_classroom_check desktop/classroom_check LAYER 12
  USES check_support desktop_classroom desktop_classroom_volume_check desktop_paste_check
  desktop_classroom_ink_check)
pelu_module(desktop_assets desktop/app LAYER 13 FILES assets.cpp assets.hpp asset_table.hpp USES gui)
pelu_module(desktop_app desktop/app LAYER 13
  USES core_checks call_host workspace_input check_support desktop_pdf desktop_tray desktop_assets)
pelu_module(desktop_product desktop/product LAYER 13
  USES core_media_diagnostics_sending workspace_members desktop_library desktop_room desktop_app
  desktop_held_board)
pelu_module(desktop_product_check desktop/product/check desktop/product/quick_check LAYER 13
  USES check_support desktop_product desktop_room_checks desktop_layout_check
  desktop_classroom_check)
pelu_module(desktop_family_check desktop/product/family_check LAYER 13
  USES desktop_product_check)
pelu_module(desktop_class_end_check desktop/product/class_end_check LAYER 13
  USES check_support desktop_product)
