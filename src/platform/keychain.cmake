# The keychain: the interface, the Secret Service implementation used by the
# application, and the in-memory fake used by tests.
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)

add_library(talvero_keychain STATIC
  ${CMAKE_CURRENT_LIST_DIR}/linux/secret_service_keychain.cpp
)
target_include_directories(talvero_keychain PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(talvero_keychain PUBLIC talvero_util PRIVATE talvero_glib_owners PkgConfig::LIBSECRET)
talvero_warnings(talvero_keychain)

add_library(talvero_fake_keychain STATIC
  ${CMAKE_CURRENT_LIST_DIR}/fake/fake_keychain.cpp
)
target_include_directories(talvero_fake_keychain PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(talvero_fake_keychain PUBLIC talvero_util)
talvero_warnings(talvero_fake_keychain)
