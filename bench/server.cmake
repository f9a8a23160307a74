# Load and fault runs for the online service (bench/server_bench.sh runs them).
if(TARGET coinrig_server)
  find_package(OpenSSL REQUIRED)
  add_executable(server_load ${CMAKE_CURRENT_SOURCE_DIR}/ServerLoad.cpp)
  target_link_libraries(server_load PRIVATE PkgConfig::HTTPLIB CLI11::CLI11 OpenSSL::Crypto
    nlohmann_json::nlohmann_json coinrig_options)
endif()
