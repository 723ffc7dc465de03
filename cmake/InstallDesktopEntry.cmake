# Run by `cmake --install`: installs the desktop entry with Exec naming the installed program by its
# absolute path, since the folder it goes to (~/.local/bin, say) is not on PATH in every session. The
# prefix is known only now: `cmake --install --prefix` sets CMAKE_INSTALL_PREFIX for this run.
# Set by the install rule: VP_DESKTOP_IN (the template), VP_DESKTOP_NAME, VP_DESKTOP_DIR (in the build
# tree), VP_BINDIR, VP_DATADIR, VP_PROGRAM_NAME.

if(IS_ABSOLUTE "${VP_BINDIR}")
  set(vp_program "${VP_BINDIR}/${VP_PROGRAM_NAME}")
else()
  set(vp_program "${CMAKE_INSTALL_PREFIX}/${VP_BINDIR}/${VP_PROGRAM_NAME}")
endif()

# Exec's quoting: an argument with a reserved character goes in double quotes, inside which ", `, $ and \
# take a backslash; a % is doubled, as field codes start with one.
set(vp_exec "${vp_program}")
if(vp_exec MATCHES "[ \t\n\r\"'\\<>~|&;$*?#()`]")
  string(REPLACE "\\" "\\\\" vp_exec "${vp_exec}")
  string(REPLACE "\"" "\\\"" vp_exec "${vp_exec}")
  string(REPLACE "`" "\\`" vp_exec "${vp_exec}")
  string(REPLACE "$" "\\$" vp_exec "${vp_exec}")
  set(vp_exec "\"${vp_exec}\"")
endif()
string(REPLACE "%" "%%" vp_exec "${vp_exec}")
# Then the escapes of every string value of the file.
string(REPLACE "\\" "\\\\" vp_exec "${vp_exec}")
string(REPLACE "\t" "\\t" vp_exec "${vp_exec}")
string(REPLACE "\n" "\\n" vp_exec "${vp_exec}")
string(REPLACE "\r" "\\r" vp_exec "${vp_exec}")

set(VP_DESKTOP_EXEC "${vp_exec}")
# A folder of each Exec's own: installs to two prefixes at once write different files.
string(MD5 vp_key "${vp_exec}")
set(vp_out "${VP_DESKTOP_DIR}/${vp_key}/${VP_DESKTOP_NAME}")
configure_file("${VP_DESKTOP_IN}" "${vp_out}" @ONLY)
if(IS_ABSOLUTE "${VP_DATADIR}")
  set(vp_applications "${VP_DATADIR}/applications")
else()
  set(vp_applications "${CMAKE_INSTALL_PREFIX}/${VP_DATADIR}/applications")
endif()
file(INSTALL "${vp_out}" DESTINATION "${vp_applications}")
