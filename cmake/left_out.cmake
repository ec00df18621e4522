# quorrel_left_out(TEXT): tests that cannot be built here, because something
# they need is missing, are left out with a warning that says which and why.
# Under CI=true (CI, and the Debian package build, which sets it) a test left
# out fails the configure step instead: a build that ran fewer tests than the
# tree has must not pass for one that ran them all. Tests that the builder
# turns off with an option are a choice, not a loss, and are only named.
function(quorrel_left_out text)
  if("$ENV{CI}" STREQUAL "true")
    message(FATAL_ERROR "${text}; CI=true, where no test may be left out")
  else()
    message(WARNING "${text}")
  endif()
endfunction()
