# What `cmake --install` puts under the prefix and what `cpack -G DEB` packs of it, in two packages:
#   karvelon       the organiser's and engine author's: the console, the runner and every other program of
#                  tools/, the Python module, the docs
#   karvelon-seat  the entrant's: the seat client alone, which plays a runner's seat from the entrant's
#                  machine and needs neither widgets nor fonts
# The Python module's files are installed by python/CMakeLists.txt, into the karvelon component.
include(GNUInstallDirs)

set(KARVELON_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/karvelon)
set(KARVELON_SEAT_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/karvelon-seat)

# Every program built under tools/, found from the targets its folders define, so a new tool is installed
# without a line here; the seat client goes to the entrant's package.
function(karvelon_collect_programs folder result)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    set(programs)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE")
            list(APPEND programs ${target})
        endif()
    endforeach()
    foreach(subfolder IN LISTS subfolders)
        karvelon_collect_programs(${subfolder} more)
        list(APPEND programs ${more})
    endforeach()
    set(${result} ${programs} PARENT_SCOPE)
endfunction()
karvelon_collect_programs(${PROJECT_SOURCE_DIR}/tools tool_programs)
list(REMOVE_ITEM tool_programs karvelon-seat)

install(TARGETS karvelon ${tool_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT karvelon)
install(TARGETS karvelon-seat RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT seat)

# Seat clients written as one script (tools/seat/karvelon-seat*.py) install beside the C++ one, as they
# are named, and make the entrant's package need python3.
file(GLOB seat_scripts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/seat/karvelon-seat*.py)
if(seat_scripts)
    install(PROGRAMS ${seat_scripts} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT seat)
endif()

# The README keeps its place above docs/ and python/examples/, so its links work where it is installed.
install(FILES README.md DESTINATION ${KARVELON_DOC_DIR} COMPONENT karvelon)
install(DIRECTORY docs/ DESTINATION ${KARVELON_DOC_DIR}/docs COMPONENT karvelon)
install(DIRECTORY python/examples/ DESTINATION ${KARVELON_DOC_DIR}/python/examples USE_SOURCE_PERMISSIONS
        COMPONENT karvelon PATTERN "weights.json" EXCLUDE)
install(FILES docs/seats.md docs/protocol.md DESTINATION ${KARVELON_SEAT_DOC_DIR} COMPONENT seat)

# The Debian packages. dpkg-shlibdeps finds the libraries the programs link; what they load at run time is
# named here: Qt's own Chinese texts for the console's standard buttons, the fonts its table is drawn in,
# and the Python the module was built for.
set(CPACK_PACKAGE_NAME karvelon)
set(CPACK_PACKAGE_VENDOR "Karvelon")
set(CPACK_PACKAGE_CONTACT "Karvelon developers <karvelon@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL karvelon seat)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_KARVELON_PACKAGE_NAME karvelon)
set(CPACK_DEBIAN_KARVELON_DESCRIPTION
    "Referee console and match runner for card-playing programs
The referee console for matches between programs that play the three-seat
bidding card game, the unattended match runner karvelon-match with its
standings, the record viewer, the deal-set tools, a sample engine, a search
engine and the Python module karvelon (rules, environment, engine kit).")
set(karvelon_depends qt6-translations-l10n fonts-arphic-ukai fonts-wqy-microhei)
if(KARVELON_PYTHON_DEPENDS)
    list(APPEND karvelon_depends ${KARVELON_PYTHON_DEPENDS})
endif()
list(JOIN karvelon_depends ", " CPACK_DEBIAN_KARVELON_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_KARVELON_PACKAGE_SUGGESTS karvelon-seat)

set(CPACK_DEBIAN_SEAT_PACKAGE_NAME karvelon-seat)
set(CPACK_DEBIAN_SEAT_DESCRIPTION
    "Seat client for remote engines in Karvelon matches
karvelon-seat connects to a karvelon-match runner that holds a seat for an
entrant's engine, and plays that seat with the entrant's own program on the
entrant's machine.")
if(seat_scripts)
    set(CPACK_DEBIAN_SEAT_PACKAGE_DEPENDS python3)
endif()

include(CPack)
