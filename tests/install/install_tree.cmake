# Installs BUILD_DIR into a fresh PREFIX and checks the layout: the programs in bin/, the
# installation data in share/fermalux/, and every icon size a PNG of that size.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${rc})")
endif()

set(expected
    bin/fermalux-cli
    share/fermalux/global.base.xml
    "share/fermalux/Templates/Projects/Default project template.base.xml"
    "share/fermalux/Templates/Subsidy/Default Subsidy.base.xml"
    "share/fermalux/Templates/Prices/DE 2011.csv"
    "share/fermalux/Templates/Examples/Dairy farm 250 cows.base.xml"
    "share/fermalux/Templates/HTML Report/report_template.html"
    share/fermalux/Translate/nl.lng
    share/fermalux/Ranges/plausibility-ranges.csv
    share/applications/${APP_ID}.desktop
    share/metainfo/${APP_ID}.metainfo.xml
    share/icons/hicolor/scalable/apps/${APP_ID}.svg
    share/man/man1/fermalux.1.gz
    share/man/man1/fermalux-cli.1.gz
    share/doc/fermalux/copyright)
if(DESKTOP_PROGRAM)
    list(APPEND expected bin/fermalux share/fermalux/FMXC_help_v2.html share/fermalux/FMXC_help_v2.pdf
                share/fermalux/FMXC_help_v2.nl.html share/fermalux/FMXC_help_v2.de.pdf
                share/fermalux/FMXC_help_v2.fr.html share/fermalux/FMXC_help_v2.it.pdf
                share/fermalux/FMXC_help_v2.pl.html share/fermalux/FMXC_help_v2.pl.pdf
                share/fermalux/FMXC_help_v2.et.pdf)
endif()
foreach(f IN LISTS expected)
    if(NOT EXISTS "${PREFIX}/${f}")
        message(SEND_ERROR "not installed: ${f}")
    endif()
endforeach()
# The data sits in share/fermalux/ only; a copy in bin/ would hide a broken lookup.
if(EXISTS ${PREFIX}/bin/Templates OR EXISTS ${PREFIX}/bin/global.base.xml)
    message(SEND_ERROR "installation data installed into bin/")
endif()

foreach(size 16 22 24 32 48 64 128 256)
    set(png ${PREFIX}/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
    if(NOT EXISTS ${png})
        message(SEND_ERROR "not installed: the ${size}x${size} icon")
        continue()
    endif()
    # PNG signature, then the IHDR chunk: width and height as 4-byte big-endian numbers at 16 and 20.
    file(READ ${png} header LIMIT 24 HEX)
    string(SUBSTRING "${header}" 0 16 signature)
    string(SUBSTRING "${header}" 32 8 width)
    string(SUBSTRING "${header}" 40 8 height)
    math(EXPR width "0x${width}")
    math(EXPR height "0x${height}")
    if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT width EQUAL size OR NOT height EQUAL size)
        message(SEND_ERROR "${png}: not a ${size}x${size} PNG (${width}x${height})")
    endif()
endforeach()
