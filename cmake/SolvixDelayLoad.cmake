# Delay-loaded system DLLs of the Windows programs.
#
# Windows looks for a DLL that is not one of its KnownDLLs in the program's
# own folder first. Solvix.exe runs elevated, often straight from a Downloads
# folder, so it imports no such DLL at start-up: each one below is bound on
# first use by the runtime's delay-load helper (__delayLoadHelper2), after
# main has limited the DLL search to System32 (RestrictDllSearchToSystem32).
#
# For each name the target sx_delay_<name> is an import library whose
# imports are delay-loaded, made at configure time from the toolchain's own
# import library lib<name>.a. Link sx_delay_<name> where <name> would be.
set(SX_DELAY_LOADED_DLLS bcrypt comctl32 urlmon version wininet wintrust)

# The DLLs the programs may import directly: the KnownDLLs (always loaded
# from System32) and the C runtime. tests/tools check the import tables.
set(SX_DIRECT_IMPORT_DLLS
  advapi32 clbcatq combase comdlg32 coml2 difxapi gdi32 gdiplus imagehlp imm32 kernel32 msctf msvcrt normaliz nsi
  ntdll ole32 oleaut32 psapi rpcrt4 sechost setupapi shcore shell32 shlwapi user32 wldap32 ws2_32)

if(WIN32)
  get_filename_component(sx_compiler_name ${CMAKE_CXX_COMPILER} NAME)
  string(REGEX REPLACE "g\\+\\+.*$" "" sx_tool_prefix ${sx_compiler_name})
  find_program(SX_DLLTOOL NAMES ${sx_tool_prefix}dlltool REQUIRED)
  find_program(SX_NM NAMES ${sx_tool_prefix}nm REQUIRED)
  find_program(SX_OBJDUMP NAMES ${sx_tool_prefix}objdump REQUIRED)
  set(sx_delay_dir ${CMAKE_BINARY_DIR}/delayload)
  file(MAKE_DIRECTORY ${sx_delay_dir})

  foreach(name ${SX_DELAY_LOADED_DLLS})
    find_file(sx_import_lib_${name} lib${name}.a PATHS ${CMAKE_FIND_ROOT_PATH}/lib NO_DEFAULT_PATH REQUIRED)
    execute_process(COMMAND ${SX_NM} ${sx_import_lib_${name}} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
    # Every function of the import library: "__imp_Name" (x86-64) or
    # "__imp__Name@N" (i686, whose stdcall names keep their decoration in
    # the definition and lose it in the DLL with --kill-at).
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      string(REGEX MATCHALL " I __imp__[^\n]+" imports "${symbols}")
      set(strip " I __imp__")
      set(kill_at --kill-at)
    else()
      string(REGEX MATCHALL " I __imp_[^\n]+" imports "${symbols}")
      set(strip " I __imp_")
      set(kill_at)
    endif()
    set(def "LIBRARY ${name}.dll\nEXPORTS\n")
    foreach(entry ${imports})
      string(REPLACE "${strip}" "" function "${entry}")
      string(APPEND def "  ${function}\n")
    endforeach()
    file(WRITE ${sx_delay_dir}/${name}.def "${def}")
    execute_process(COMMAND ${SX_DLLTOOL} --input-def ${sx_delay_dir}/${name}.def --dllname ${name}.dll ${kill_at}
                            --output-delaylib ${sx_delay_dir}/lib${name}_delay.a
                    COMMAND_ERROR_IS_FATAL ANY)
    add_library(sx_delay_${name} STATIC IMPORTED GLOBAL)
    set_target_properties(sx_delay_${name} PROPERTIES IMPORTED_LOCATION ${sx_delay_dir}/lib${name}_delay.a)
  endforeach()
endif()
