# The oldest Qt and Qt WebEngine the program and its engine library are written for (Debian 12's).
set(QUESSEL_QT_NEEDED 6.4)

# quessel_require_version(<what> <found> <needed>): stops the configure step, saying what was
# found and what is needed, when <found> is older than <needed> (compared as versions: 6.10 is
# newer than 6.4).
function(quessel_require_version what found needed)
  if(NOT found)
    message(FATAL_ERROR "no version of ${what} found; Quessel needs ${what} ${needed} or newer")
  elseif(found VERSION_LESS needed)
    message(FATAL_ERROR "${what} ${found} found; Quessel needs ${what} ${needed} or newer")
  endif()
endfunction()
