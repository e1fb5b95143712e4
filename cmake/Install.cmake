# Installing Quillo as a desktop app under CMAKE_INSTALL_PREFIX (/usr/local,
# ~/.local, or /usr in the package): the programs in bin, the text
# recognition, video and renderer modules in lib/quillo (the app looks there next to its bin),
# the desktop entries, the link handler and the icons in share. The QML
# modules, share pages and other resources are compiled into the programs.
include(GNUInstallDirs)

install(TARGETS quillo quillo-handoff quillo-convert quillo-convert-service RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET quillo-widgets)
  install(TARGETS quillo-widgets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# lib/quillo, whatever the platform's libdir: the text recognition, video
# and renderer modules' loaders look there.
install(TARGETS quillo_text_recognizer quillo_video quillo_pdf_renderer LIBRARY DESTINATION lib/quillo)

install(FILES quillo/app/quillo.desktop QuilloWidgetsExtension/quillo-widgets.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
file(GLOB quillo_handoff_entries CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/extensions/desktop/*.desktop")
install(FILES ${quillo_handoff_entries} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The icon: the drawing itself, and pictures of it at the usual sizes made
# from it by librsvg at build time.
set(quillo_icon_svg "${PROJECT_SOURCE_DIR}/quillo/app/icons/quillo.svg")
install(FILES "${quillo_icon_svg}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
find_program(QUILLO_RSVG_CONVERT rsvg-convert)
if(QUILLO_RSVG_CONVERT)
  set(quillo_icon_pngs)
  foreach(size 48 64 128 256 512)
    set(png "${PROJECT_BINARY_DIR}/icons/${size}x${size}/quillo.png")
    add_custom_command(OUTPUT "${png}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/icons/${size}x${size}"
      COMMAND "${QUILLO_RSVG_CONVERT}" -w ${size} -h ${size} -o "${png}" "${quillo_icon_svg}"
      DEPENDS "${quillo_icon_svg}" VERBATIM)
    list(APPEND quillo_icon_pngs "${png}")
    install(FILES "${png}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(quillo_icons ALL DEPENDS ${quillo_icon_pngs})
else()
  message(WARNING "rsvg-convert not found (librsvg2-bin): only the scalable icon is installed")
endif()

# Registers the app for quillo:// links when installing for real (not into
# a staging DESTDIR such as the package's): the desktop database of the
# prefix, and for a prefix in the user's home the user's default handler.
# Nothing here needs root beyond writing the prefix itself.
install(CODE [[
  if("$ENV{DESTDIR}" STREQUAL "")
    set(applications "${CMAKE_INSTALL_PREFIX}/share/applications")
    find_program(update_desktop_database update-desktop-database)
    if(update_desktop_database)
      execute_process(COMMAND "${update_desktop_database}" -q "${applications}" RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(WARNING "update-desktop-database ${applications} failed: ${status}")
      endif()
    endif()
    file(REAL_PATH "${CMAKE_INSTALL_PREFIX}" prefix)
    if(DEFINED ENV{HOME} AND NOT "$ENV{HOME}" STREQUAL "")
      file(REAL_PATH "$ENV{HOME}" home)
      string(FIND "${prefix}/" "${home}/" at)
      find_program(xdg_mime xdg-mime)
      if(at EQUAL 0 AND xdg_mime)
        execute_process(COMMAND "${xdg_mime}" default quillo.desktop x-scheme-handler/quillo RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
          message(WARNING "xdg-mime default quillo.desktop x-scheme-handler/quillo failed: ${status}")
        endif()
      endif()
    endif()
  endif()
]])

# The documents of the package: the copyright, the change log and a manual
# page per program, as Debian keeps them (compressed with gzip -9n, so that
# the same sources make the same package).
# The package's own folder of documents, named as the package is.
set(quillo_docdir ${CMAKE_INSTALL_DATADIR}/doc/quillo)
install(FILES packaging/copyright DESTINATION ${quillo_docdir})
find_program(QUILLO_GZIP gzip REQUIRED)
set(quillo_documents)
macro(quillo_gzipped source output destination)
  add_custom_command(OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/packaging"
    COMMAND "${QUILLO_GZIP}" -9nc "${source}" > "${output}"
    DEPENDS "${source}" VERBATIM)
  list(APPEND quillo_documents "${output}")
  install(FILES "${output}" DESTINATION "${destination}")
endmacro()
quillo_gzipped("${PROJECT_SOURCE_DIR}/packaging/changelog" "${PROJECT_BINARY_DIR}/packaging/changelog.gz"
  ${quillo_docdir})
file(GLOB quillo_manual_pages CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/packaging/man/*.1")
foreach(page IN LISTS quillo_manual_pages)
  get_filename_component(name "${page}" NAME)
  quillo_gzipped("${page}" "${PROJECT_BINARY_DIR}/packaging/${name}.gz" ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(quillo_documents ALL DEPENDS ${quillo_documents})

# The package: `cpack -G DEB` in the build folder makes a .deb for /usr
# (from the `package` preset: optimised, hardened, stripped). Depends holds
# the libraries the programs link (found by dpkg-shlibdeps) and what they
# load or run while they run without linking it: the QML modules their views
# and Qt's own dialogs import, recognition
# and translation data, the fonts, the desktop opener, and the cursor
# library that Qt's xcb platform opens at run time. The office suite
# only draws previews of converted files and makes presentations: without it
# the app works and offers the default application instead, so it is
# recommended. tests/install/package_depends.sh checks the list against what
# the built app really imports and loads.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillo)
set(CPACK_PACKAGE_VENDOR "Quillo")
set(CPACK_PACKAGE_CONTACT "Quillo developers <developers@quillo.app>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quillo developers <developers@quillo.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "document scanner and PDF toolbox")
# The long description; cpack indents it and marks its empty lines.
set(CPACK_PACKAGE_DESCRIPTION "Quillo scans paper into PDF files with a webcam, keeps a library of PDF
documents and offers tools on them: merge, split, compress, sign, redact,
fill and build forms, protect, recognise text, translate, convert to office
files and share over the local network.

It runs in a phone-sized window. Conversion to Word, Excel and PowerPoint
files goes through quillo-convert-service, which the app starts on this
machine by itself.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quillo.app")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Folders as dpkg makes them (root-owned, 0755), whatever the umask.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(quillo_runtime_packages
  qml6-module-qtqml qml6-module-qtqml-workerscript qml6-module-qtquick qml6-module-qtquick-window
  qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtquick-layouts
  qml6-module-qtquick-shapes qml6-module-qtquick-dialogs qml6-module-qt5compat-graphicaleffects
  qml6-module-qt-labs-folderlistmodel
  libxcursor1
  opencv-data tesseract-ocr tesseract-ocr-eng tesseract-ocr-ara
  apertium apertium-eng-spa
  fonts-sora fonts-noto-core fonts-dejavu-core fonts-material-design-icons-iconfont fonts-noto-color-emoji
  fonts-urw-base35 fonts-liberation2
  fonts-dancingscript fonts-kristi fonts-lobster fonts-kaushanscript fonts-rufscript
  xdg-utils)
list(JOIN quillo_runtime_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libreoffice-writer-nogui, libreoffice-calc-nogui, libreoffice-impress-nogui")
include(CPack)
