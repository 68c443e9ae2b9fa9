# pelu_glob_sources(<var> <dir>): every .cpp under <dir>, re-globbed when files appear.
function(pelu_glob_sources var dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp")
  set(${var} ${found} PARENT_SCOPE)
endfunction()
