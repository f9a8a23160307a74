# Read by ctest after the discovered frontend tests: SDL's dummy video and audio drivers for
# every one of them. gtest_discover_tests splits a list given in its PROPERTIES into separate
# words, so set there only the first variable would reach the tests.
if(frontend_tests_TESTS)
  set_tests_properties(${frontend_tests_TESTS} PROPERTIES
    ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
endif()
