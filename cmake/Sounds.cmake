# The sounds as the game plays them: each content/sounds/NAME.wav encoded to Ogg Opus
# (NAME.opus) in the build tree, for the page's data file and the window alike. A fixed
# stream serial and no padding keep the bytes the same from build to build.
find_program(COINRIG_OPUSENC opusenc REQUIRED)
set(COINRIG_SOUNDS_DIR "${CMAKE_BINARY_DIR}/sounds")
file(GLOB coinrig_sound_sources CONFIGURE_DEPENDS "${COINRIG_CONTENT_DIR}/sounds/*.wav")
set(COINRIG_SOUND_FILES "")
foreach(source IN LISTS coinrig_sound_sources)
  get_filename_component(clip "${source}" NAME_WE)
  set(encoded "${COINRIG_SOUNDS_DIR}/${clip}.opus")
  add_custom_command(OUTPUT "${encoded}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${COINRIG_SOUNDS_DIR}"
    COMMAND ${COINRIG_OPUSENC} --quiet --music --bitrate 48 --serial 1 --padding 0 "${source}" "${encoded}"
    DEPENDS "${source}" VERBATIM)
  list(APPEND COINRIG_SOUND_FILES "${encoded}")
endforeach()
add_custom_target(coinrig_sounds ALL DEPENDS ${COINRIG_SOUND_FILES})
