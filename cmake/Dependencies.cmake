# Every dependency is found once here and used as a target.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
find_package(SDL2_image REQUIRED CONFIG)
# The window asks its X server whether it offers direct rendering (the renderer choice).
find_package(X11 REQUIRED)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(CLI11 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)

# cpp-httplib has no CMake package on Debian; its pkg-config file brings the compiled part
# (the header only declares the server there) and the options it was built with.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(keymaze_httplib INTERFACE)
target_link_libraries(keymaze_httplib INTERFACE PkgConfig::HTTPLIB OpenSSL::SSL OpenSSL::Crypto Threads::Threads)

if(KEYMAZE_TESTS)
    find_package(GTest REQUIRED)
    include(GoogleTest)
endif()
if(KEYMAZE_BENCH)
    find_package(benchmark REQUIRED)
endif()
