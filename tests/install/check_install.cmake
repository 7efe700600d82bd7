# Installs the build into PREFIX/usr and checks where things went; PREFIX
# stands for the root of a system, as the AppStream check reads it.
set(ROOT ${PREFIX})
set(PREFIX ${ROOT}/usr)
file(REMOVE_RECURSE ${ROOT})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

include(GNUInstallDirs)
set(doc ${PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/doc/pelmark/Pelmark.html)
set(bin ${PREFIX}/${CMAKE_INSTALL_BINDIR})
set(entry ${PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/applications/pelmark.desktop)
set(share ${PREFIX}/${CMAKE_INSTALL_DATAROOTDIR})
foreach(wanted ${doc} ${bin}/pelmark ${bin}/pelmark-cli ${entry}
        ${share}/icons/hicolor/scalable/apps/pelmark.svg
        ${share}/doc/pelmark/copyright ${share}/doc/pelmark/changelog.gz
        ${share}/man/man1/pelmark.1.gz ${share}/man/man1/pelmark-cli.1.gz
        ${share}/bash-completion/completions/pelmark-cli
        ${share}/bash-completion/completions/pelmark
        ${share}/zsh/vendor-completions/_pelmark-cli
        ${share}/fish/vendor_completions.d/pelmark-cli.fish
        ${share}/metainfo/com.example.pelmark.metainfo.xml)
  if(NOT EXISTS ${wanted})
    message(FATAL_ERROR "not installed: ${wanted}")
  endif()
endforeach()
# The help page lives with the documentation only; bin holds programs.
file(GLOB in_bin RELATIVE ${bin} ${bin}/*)
list(SORT in_bin)
if(NOT in_bin STREQUAL "pelmark;pelmark-cli")
  message(FATAL_ERROR "bin holds more than the programs: ${in_bin}")
endif()
file(READ ${entry} text)
foreach(line "Exec=pelmark %F" "MimeType=application/vnd.oasis.opendocument.presentation;")
  string(FIND "${text}" "${line}\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()
# The software centre's entry with the desktop entry and icon it names.
if(APPSTREAMCLI)
  execute_process(COMMAND ${APPSTREAMCLI} validate-tree --no-net --pedantic ${ROOT}
    RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate-tree: ${said}")
  endif()
endif()
file(REMOVE_RECURSE ${ROOT})
