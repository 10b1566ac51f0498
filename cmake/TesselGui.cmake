# The editor's toolkit and window shell, built once per configuration as static libraries from
# Debian's packages (scripts/setup.sh installs them).

# ---- Dear ImGui 1.86 with its OpenGL 3 backend and that backend's bundled GL loader.
set(TESSEL_IMGUI_SOURCE "/usr/local/src/tessel/imgui-1.86" CACHE PATH "Debian imgui source package, unpacked")
if(NOT EXISTS "${TESSEL_IMGUI_SOURCE}/imgui.cpp")
  message(FATAL_ERROR "imgui sources not found in ${TESSEL_IMGUI_SOURCE}; run scripts/setup.sh")
endif()
if(WIN32)
  # Compiled from Debian's imgui source package with the cross compiler.
  add_library(tessel_imgui STATIC
    "${TESSEL_IMGUI_SOURCE}/imgui.cpp"
    "${TESSEL_IMGUI_SOURCE}/imgui_draw.cpp"
    "${TESSEL_IMGUI_SOURCE}/imgui_tables.cpp"
    "${TESSEL_IMGUI_SOURCE}/imgui_widgets.cpp")
  target_include_directories(tessel_imgui SYSTEM PUBLIC "${TESSEL_IMGUI_SOURCE}" "${TESSEL_IMGUI_SOURCE}/backends")
  target_compile_options(tessel_imgui PRIVATE -w)  # third-party code: not ours to warn about
  # The system clipboard comes through user32; the IME hooks need imm32.
  target_link_libraries(tessel_imgui PUBLIC imm32 user32)
else()
  # Debian's libimgui-dev: a position-independent static library with the same 1.86 sources.
  find_library(TESSEL_IMGUI_LIBRARY NAMES libimgui.a REQUIRED)
  find_path(TESSEL_IMGUI_INCLUDE imgui.h PATH_SUFFIXES imgui REQUIRED)
  # Debian builds ImGui against its stb package (truetype, rect pack); linked in statically too.
  find_library(TESSEL_STB_LIBRARY NAMES libstb.a REQUIRED)
  add_library(tessel_imgui STATIC IMPORTED GLOBAL)
  set_target_properties(tessel_imgui PROPERTIES IMPORTED_LOCATION "${TESSEL_IMGUI_LIBRARY}")
  target_include_directories(tessel_imgui SYSTEM INTERFACE "${TESSEL_IMGUI_INCLUDE}" "${TESSEL_IMGUI_INCLUDE}/backends")
  target_link_libraries(tessel_imgui INTERFACE "${TESSEL_STB_LIBRARY}" ${CMAKE_DL_LIBS} m)
endif()

# The OpenGL 3 backend, from the same source package on both targets, with its loader run by the
# editor once per load of the library (imgui_gl_loader.h); linked ahead of any other copy.
add_library(tessel_imgui_gl3 OBJECT "${TESSEL_IMGUI_SOURCE}/backends/imgui_impl_opengl3.cpp")
target_include_directories(tessel_imgui_gl3 BEFORE PRIVATE "${TESSEL_IMGUI_SOURCE}/backends")
target_link_libraries(tessel_imgui_gl3 PRIVATE tessel_imgui)
target_compile_definitions(tessel_imgui_gl3 PRIVATE IMGUI_IMPL_OPENGL_LOADER_CUSTOM)
target_compile_options(tessel_imgui_gl3 PRIVATE -w -include "${CMAKE_CURRENT_LIST_DIR}/imgui_gl_loader.h")

# ---- pugl from dpf-source: X11 and GLX on Linux, Win32 and WGL on Windows. The GL backends get a
# small patch of ours at build time (tessel's copies live in the build tree): an sRGB-capable
# framebuffer on both, and on Windows a real core-profile context.
set(TESSEL_PUGL_SOURCE "${TESSEL_DPF_ROOT}/dgl/src/pugl-upstream" CACHE PATH "pugl sources in dpf-source")
find_program(TESSEL_PATCH patch REQUIRED)
function(tessel_patched_pugl_source name patch out_var)
  set(out "${CMAKE_BINARY_DIR}/deps/pugl/${name}")
  add_custom_command(OUTPUT "${out}"
    COMMAND "${TESSEL_PATCH}" --quiet -o "${out}" "${TESSEL_PUGL_SOURCE}/src/${name}"
            "${CMAKE_CURRENT_LIST_DIR}/patches/${patch}"
    DEPENDS "${TESSEL_PUGL_SOURCE}/src/${name}" "${CMAKE_CURRENT_LIST_DIR}/patches/${patch}"
    COMMENT "Patching pugl ${name}")
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/deps/pugl")
if(WIN32)
  tessel_patched_pugl_source(win_gl.c pugl-win-gl.patch TESSEL_PUGL_GL)
  add_library(tessel_pugl STATIC
    "${TESSEL_PUGL_SOURCE}/src/common.c"
    "${TESSEL_PUGL_SOURCE}/src/internal.c"
    "${TESSEL_PUGL_SOURCE}/src/win.c"
    "${TESSEL_PUGL_GL}")
  target_link_libraries(tessel_pugl PUBLIC opengl32 gdi32 user32)
else()
  tessel_patched_pugl_source(x11_gl.c pugl-x11-gl.patch TESSEL_PUGL_GL)
  add_library(tessel_pugl STATIC
    "${TESSEL_PUGL_SOURCE}/src/common.c"
    "${TESSEL_PUGL_SOURCE}/src/internal.c"
    "${TESSEL_PUGL_SOURCE}/src/x11.c"
    "${TESSEL_PUGL_GL}")
  # pugl's X11 code needs POSIX declarations (select, clock_gettime) that -std=c99 hides.
  target_compile_definitions(tessel_pugl PRIVATE _POSIX_C_SOURCE=200809L)
  find_package(X11 REQUIRED)
  find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
  target_link_libraries(tessel_pugl PUBLIC X11::X11 OpenGL::GLX OpenGL::OpenGL)
endif()
target_include_directories(tessel_pugl SYSTEM PUBLIC "${TESSEL_PUGL_SOURCE}/include")
target_include_directories(tessel_pugl PRIVATE "${TESSEL_PUGL_SOURCE}/src")
# Linked into the plug-in, never exported from it.
target_compile_definitions(tessel_pugl PUBLIC PUGL_STATIC PUGL_API= PUGL_DISABLE_DEPRECATED PRIVATE PUGL_INTERNAL)
set_target_properties(tessel_pugl PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)

# ---- stb_image_write from Debian's libstb-dev, for the tools' PNG files. Only its folder is
# exposed, so the cross compiler never sees the build machine's /usr/include.
set(TESSEL_STB_INCLUDE "${CMAKE_BINARY_DIR}/deps/stb-include")
file(MAKE_DIRECTORY "${TESSEL_STB_INCLUDE}")
file(CREATE_LINK "/usr/include/stb/stb_image_write.h" "${TESSEL_STB_INCLUDE}/stb_image_write.h" SYMBOLIC)
add_library(stb_headers INTERFACE)
target_include_directories(stb_headers SYSTEM INTERFACE "${TESSEL_STB_INCLUDE}")
