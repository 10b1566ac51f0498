/* Force-included into Dear ImGui's OpenGL 3 backend, which is compiled with its custom-loader
   option: the backend's own loader with its definitions, but loaded by the editor once per load
   of the library (the backend would load it, and add an exit handler, at every renderer start). */
#define IMGL3W_IMPL
#include "imgui_impl_opengl3_loader.h"
