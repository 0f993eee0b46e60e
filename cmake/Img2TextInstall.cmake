# cmake --install and the Debian package made from it with CPack.
#
#   <prefix>/bin/img2text, img2text-convert
#   <prefix>/lib/<multiarch>/img2text/liblexicrate.so.N (private; no
#       development link or header: only the two programs use it)
#   <prefix>/share/applications, metainfo, icons/hicolor, man/man1
#       (resources/CMakeLists.txt)
#   <prefix>/share/doc/img2text/copyright, changelog.gz
# The translations are compiled into the program (":/brindlex_en_US.qm").

install(TARGETS img2text img2text-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The library needs no run path of its own: its dependencies are the system's.
set_target_properties(lexicrate PROPERTIES INSTALL_RPATH "")
install(TARGETS lexicrate LIBRARY DESTINATION ${IMG2TEXT_PRIVATE_LIBDIR} NAMELINK_SKIP)

set(IMG2TEXT_DOC_OUT ${CMAKE_BINARY_DIR}/doc)
file(MAKE_DIRECTORY ${IMG2TEXT_DOC_OUT})
add_custom_command(OUTPUT ${IMG2TEXT_DOC_OUT}/changelog.gz
                   COMMAND ${GZIP_PROGRAM} -9 -n -c ${PROJECT_SOURCE_DIR}/resources/linux/changelog
                           > ${IMG2TEXT_DOC_OUT}/changelog.gz
                   DEPENDS ${PROJECT_SOURCE_DIR}/resources/linux/changelog)
add_custom_target(img2text_doc_files ALL DEPENDS ${IMG2TEXT_DOC_OUT}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/resources/linux/copyright ${IMG2TEXT_DOC_OUT}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: cpack -G DEB in the build folder writes
# img2text_<version>_<arch>.deb. The libraries come from dpkg-shlibdeps; what
# the program starts or loads at run time is named here: the QML modules,
# the engine's program (the load check of downloaded languages), its English
# and orientation data, and mutool for PDF pages.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME img2text)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Brindlex)
set(CPACK_PACKAGE_CONTACT "Brindlex <support@brindlex.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert images and PDF documents to editable text")
set(CPACK_PACKAGE_DESCRIPTION
    "Image to Text recognises the text of scanned pages, photographs and PDF
documents, lets you proofread it beside the image, and exports it as plain
text, HTML, Word or Excel files. A command-line converter, img2text-convert,
does the same for batches and scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${IMG2TEXT_HOME_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lexicrate)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "mupdf-tools, tesseract-ocr, tesseract-ocr-eng, tesseract-ocr-osd, \
qml-module-qtquick2, qml-module-qtquick-window2, qml-module-qtquick-controls, \
qml-module-qtquick-controls2, qml-module-qtquick-layouts, qml-module-qtquick-dialogs, \
qml-module-qtgraphicaleffects")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "tesseract-ocr-all")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
