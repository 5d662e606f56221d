# Writes the desktop entry from its template with an Exec line that names
# `program` by its absolute path: a system that starts the entry (for a return
# URL of the schemes it claims) then finds the program whatever PATH holds.
# Included at configure time for the build tree's entry and at install time
# for the installed one, whose path is only known then (cmake --install
# --prefix).
function(pwk_write_desktop_entry template output program)
  if(program MATCHES "^[A-Za-z0-9/._+-]+$")
    set(PWK_DESKTOP_EXEC "${program}")
  else()
    # Quoted as the Exec syntax wants (\ " ` $ escaped by a backslash), then
    # escaped again as a value of the key file; % is the field codes' escape.
    string(REGEX REPLACE "([\\\"`$])" "\\\\\\1" quoted "${program}")
    string(REPLACE "\\" "\\\\" quoted "${quoted}")
    string(REPLACE "%" "%%" quoted "${quoted}")
    set(PWK_DESKTOP_EXEC "\"${quoted}\"")
  endif()
  configure_file("${template}" "${output}" @ONLY)
endfunction()

# At install time: writes the installed entry, naming the program where this
# install puts it, installs it, and refreshes the desktop database of the
# folder it goes to, through which the system finds the app for the entry's
# schemes. A macro: file(INSTALL) lists what it installs in the caller's
# manifest.
macro(pwk_install_desktop_entry template staged qq_app_id weixin_app_id bindir datadir)
  set(PWK_QQ_APP_ID "${qq_app_id}")
  set(PWK_WEIXIN_APP_ID "${weixin_app_id}")
  set(pwk_bindir "${bindir}")
  cmake_path(ABSOLUTE_PATH pwk_bindir BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}")
  set(pwk_applications "${datadir}/applications")
  cmake_path(ABSOLUTE_PATH pwk_applications BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}")
  pwk_write_desktop_entry("${template}" "${staged}" "${pwk_bindir}/pellowick")
  file(INSTALL DESTINATION "${pwk_applications}" TYPE FILE FILES "${staged}")
  find_program(pwk_update_desktop_database update-desktop-database)
  if(pwk_update_desktop_database)
    execute_process(COMMAND "${pwk_update_desktop_database}" "$ENV{DESTDIR}${pwk_applications}")
  else()
    message(STATUS "No update-desktop-database (desktop-file-utils): the entry's schemes count "
                   "once it has run on $ENV{DESTDIR}${pwk_applications}")
  endif()
endmacro()
