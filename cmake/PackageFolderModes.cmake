# Run by cpack once the package's files are staged: every folder gets mode
# 0755. cpack creates the staging folders (usr/, usr/lib/, ...) with the mode
# the umask gives, and a package built under umask 077 would otherwise make
# /usr/lib/vst unreadable to everyone but root.
file(GLOB_RECURSE folders LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
set(only_folders)
foreach(path IN LISTS folders)
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    list(APPEND only_folders "${path}")
  endif()
endforeach()
file(CHMOD ${only_folders} PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
