# The Debian package of the program, built by CPack from the install rules (make deb): everything
# under /usr, the program stripped, its dependencies on shared libraries found by dpkg-shlibdeps;
# what only the package holds (its changelog, lintian's overrides) is added by
# cmake/PevroldDebStaging.cmake.in. lintian finds no error and no warning in it
# (scripts/check-package).

# Debian requires an address. The project has none yet, so the default is one of the reserved
# domain .invalid, which no mail reaches and nobody may mistake for real; a build for publishing
# sets its own (-DPEVROLD_MAINTAINER="Name <address>").
set(PEVROLD_MAINTAINER "Pevrold developers <no-address@pevrold.invalid>"
    CACHE STRING "The maintainer named in the Debian package and its changelog, as Name <address>")
# A build folder configured before keeps the invented address of old in its cache.
if(PEVROLD_MAINTAINER STREQUAL "Pevrold developers <pevrold@users.noreply.github.com>")
    set_property(CACHE PEVROLD_MAINTAINER PROPERTY VALUE
                 "Pevrold developers <no-address@pevrold.invalid>")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pevrold)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Pevrold developers")
set(CPACK_PACKAGE_CONTACT ${PEVROLD_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop calculator of statistical significance")
# No Homepage field while the project has none (PEVROLD_HOMEPAGE_URL, CMakeLists.txt).
set(CPACK_PACKAGE_HOMEPAGE_URL "${PEVROLD_HOMEPAGE_URL}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Directories as Debian has them, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PEVROLD_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The long description, which follows the summary above in the package's Description field.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Pevrold shows the probability of a Type I error (the p-value) of a test
statistic as it is typed, with eight decimals, for the Normal (Z),
Student's t, chi-square and Fisher's F distributions, one- or two-tailed,
with degrees of freedom from 1 to 999.")
# The libraries the program and its modules link come from dpkg-shlibdeps. Those the program loads
# when first needed (fontconfig, the keyboard's xkbcommon and XKB, X's shared memory) no link
# names, nor the font it draws in; cursor themes and compose tables only improve what works
# without them.
# CPack's own call of dpkg-shlibdeps (CPACK_DEBIAN_PACKAGE_SHLIBDEPS) stays off: with it CPack takes
# every shared object under usr/lib for a public library and has the package run ldconfig after
# installing and removing it, which the private modules in usr/lib/pevrold, found by their path,
# do not need (lintian's maintscript-calls-ldconfig). The staging script calls it instead.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-liberation, libfontconfig1, libxkbcommon0, libxkbcommon-x11-0, libxcb-xkb1, libxcb-shm0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libxcb-cursor0, libx11-data")

# The changelog's one entry, dated as Debian's changelogs are (RFC 5322) on the release's day.
execute_process(COMMAND date -u -R -d ${PEVROLD_RELEASE_DATE}
                OUTPUT_VARIABLE PEVROLD_RELEASE_TIME OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.Debian.in
               ${PROJECT_BINARY_DIR}/package/changelog.Debian @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/PevroldDebStaging.cmake.in
               ${PROJECT_BINARY_DIR}/package/PevroldDebStaging.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_BINARY_DIR}/package/PevroldDebStaging.cmake)

include(CPack)
