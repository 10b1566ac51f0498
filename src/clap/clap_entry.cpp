// The library's one export: the entry point and the factory that makes Tessel.
#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include <cstring>

#include "clap/clap_plugin.h"

namespace {

uint32_t CLAP_ABI factory_count(const clap_plugin_factory_t*) { return 1; }

// Index 0 is the only one answered, so this test and the count above must change together.
const clap_plugin_descriptor_t* CLAP_ABI factory_descriptor(const clap_plugin_factory_t*, uint32_t index) {
  return index == 0 ? &tessel::DESCRIPTOR : nullptr;
}

const clap_plugin_t* CLAP_ABI factory_create(const clap_plugin_factory_t*, const clap_host_t* host,
                                             const char* plugin_id) {
  // Ids are compared by content, since the host may pass its own copy of the string; the null
  // tests come first because strcmp must not be given null.
  if (!host || !plugin_id || std::strcmp(plugin_id, tessel::DESCRIPTOR.id) != 0) return nullptr;
  return tessel::create_clap_plugin(host);
}

const clap_plugin_factory_t FACTORY = {factory_count, factory_descriptor, factory_create};

bool CLAP_ABI entry_init(const char*) { return true; }
void CLAP_ABI entry_deinit() {}
const void* CLAP_ABI entry_get_factory(const char* factory_id) {
  return factory_id && std::strcmp(factory_id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &FACTORY : nullptr;
}

}  // namespace

extern "C" {
#if defined(_WIN32)
// The extern below is needed: in C++ a const at namespace scope otherwise has internal linkage,
// and the host could not find clap_entry by name.
__declspec(dllexport)
#else
__attribute__((visibility("default")))
#endif
    extern const clap_plugin_entry_t clap_entry = {CLAP_VERSION_INIT, entry_init, entry_deinit, entry_get_factory};
}
