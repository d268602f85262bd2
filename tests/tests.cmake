# Test programs of the layers: vermaline_test(<folder> <libraries>).
vermaline_test(base vermaline_base)
vermaline_test(codecs vermaline_codecs)
vermaline_test(color vermaline_color)
vermaline_test(readers vermaline_readers vermaline_formats)
vermaline_test(reduce vermaline_reduce)
vermaline_test(gif vermaline_gif)
vermaline_test(writers vermaline_writers)
vermaline_test(formats vermaline_formats)
vermaline_test(app vermaline_app)
if(TARGET test_app)
  # The command-line tests run the program itself.
  add_dependencies(test_app vermaline-convert)
  target_compile_definitions(test_app PRIVATE VERMALINE_CONVERT="$<TARGET_FILE:vermaline-convert>")
endif()
if(VERMALINE_GUI)
  # The windows' tests, under the offscreen platform; they also run vermaline-convert and vermaline.
  file(GLOB gui_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/gui/*_test.cpp)
  if(gui_test_sources)
    add_executable(test_gui ${gui_test_sources})
    target_link_libraries(test_gui PRIVATE vermaline_gui vermaline_test_support GTest::gtest_main)
    add_dependencies(test_gui vermaline-convert vermaline)
    target_compile_definitions(test_gui PRIVATE VERMALINE_CONVERT="$<TARGET_FILE:vermaline-convert>"
                                                VERMALINE_PROGRAM="$<TARGET_FILE:vermaline>")
    gtest_discover_tests(test_gui DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
  endif()
endif()
