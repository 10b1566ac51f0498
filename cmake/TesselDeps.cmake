# Third-party code comes from Debian's packages (scripts/setup.sh installs them); nothing is copied
# into the repository.
set(TESSEL_DPF_ROOT "/usr/share/dpf" CACHE PATH "Debian dpf-source: CLAP headers and pugl sources")
if(NOT EXISTS "${TESSEL_DPF_ROOT}/distrho/src/clap/entry.h")
  message(FATAL_ERROR "CLAP headers not found under ${TESSEL_DPF_ROOT}; run scripts/setup.sh")
endif()

# The CLAP headers sit among other sources in dpf-source; expose only their folder, so that the
# cross compiler never sees the build machine's /usr/include.
set(TESSEL_CLAP_INCLUDE "${CMAKE_BINARY_DIR}/deps/clap-include")
file(MAKE_DIRECTORY "${TESSEL_CLAP_INCLUDE}")
file(CREATE_LINK "${TESSEL_DPF_ROOT}/distrho/src/clap" "${TESSEL_CLAP_INCLUDE}/clap" SYMBOLIC)
add_library(clap_headers INTERFACE)
target_include_directories(clap_headers SYSTEM INTERFACE "${TESSEL_CLAP_INCLUDE}")
