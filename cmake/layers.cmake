# The layers of the tree, kept by the compiler: a target sees the headers of
# the folders its own sources are in, and those its libraries pass on (a
# library passes on its own folders), and nothing else of the tree. So the
# game, which links only the contract, cannot include a runtime, a program or
# a test; its forms are one library in two folders, game/ and dialogs/, which
# therefore see each other. The headless runtime links only the contract too
# and cannot include the script language (script/) that drives it. The tests
# (tests/) and the benchmarks (bench/) see the whole tree.
#
# Includes stay spelt from the root ("platform/forms.h"): a folder's headers
# (not its subfolders') are linked one by one into
# <build>/layers/<folder>/include/<folder>/, and that include directory is
# the folder's. tests/check_layers.sh checks the same rules and more (paths
# with ../, toolkit headers), also for what no build configures.
#
# Included once by the top-level CMakeLists.txt, before any target: the
# folders are given out at the end of its configuration, when every target
# of the tree exists. A target adds no include directory of the tree itself.

# The include directory of `folder` (relative to the tree), made on first use.
function(quorrel_layer_include_dir folder out)
  get_property(dir GLOBAL PROPERTY QUORREL_LAYER_DIR_${folder})
  if(NOT dir)
    set(dir ${PROJECT_BINARY_DIR}/layers/${folder}/include)
    file(REMOVE_RECURSE ${dir})
    file(MAKE_DIRECTORY ${dir}/${folder})
    file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    foreach(header IN LISTS headers)
      get_filename_component(name ${header} NAME)
      file(CREATE_LINK ${header} ${dir}/${folder}/${name} SYMBOLIC)
    endforeach()
    set_property(GLOBAL PROPERTY QUORREL_LAYER_DIR_${folder} ${dir})
  endif()
  set(${out} ${dir} PARENT_SCOPE)
endfunction()

function(quorrel_targets_below directory out)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    quorrel_targets_below(${subdirectory} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Whether an include directory entry is the tree's root.
function(quorrel_is_root entry out)
  string(REGEX REPLACE "^\\$<BUILD_INTERFACE:(.*)>$" "\\1" entry "${entry}")
  cmake_path(NORMAL_PATH entry)
  string(REGEX REPLACE "/$" "" entry "${entry}")
  if(entry STREQUAL PROJECT_SOURCE_DIR)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(quorrel_give_out_layers)
  quorrel_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    foreach(property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
      get_target_property(entries ${target} ${property})
      foreach(entry IN LISTS entries)
        quorrel_is_root("${entry}" is_root)
        if(is_root)
          message(FATAL_ERROR "${target} has the tree's root among its include directories: "
                  "cmake/layers.cmake gives every target the folders it may include; remove that line")
        endif()
      endforeach()
    endforeach()

    # The folders of its own sources; those in the build tree are generated.
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(folders)
    foreach(source IN LISTS sources)
      if(source MATCHES "^\\$<")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
      cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${path}" NORMALIZE generated)
      cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${path}" NORMALIZE in_tree)
      if(generated OR NOT in_tree)
        continue()
      endif()
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
      get_filename_component(folder ${relative} DIRECTORY)
      if(folder)
        list(APPEND folders ${folder})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES folders)

    set(whole_tree FALSE)
    foreach(folder IN LISTS folders)
      if(folder MATCHES "^(tests|bench)(/|$)")
        set(whole_tree TRUE)
      endif()
    endforeach()
    if(whole_tree)
      target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
      continue()
    endif()
    if(type STREQUAL "EXECUTABLE")
      set(scope PRIVATE)
    else()
      set(scope PUBLIC)
    endif()
    foreach(folder IN LISTS folders)
      quorrel_layer_include_dir(${folder} dir)
      target_include_directories(${target} ${scope} ${dir})
    endforeach()
  endforeach()
endfunction()

cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL quorrel_give_out_layers)
