// "clap.state": the instance's records written to the host's stream and read back from it.
#include "clap/clap_state.h"

#include <string>

#include "clap/clap_plugin_object.h"
#include "clap/host_call_guard.h"
#include "state/plugin_state.h"
#include "state/state_stream.h"

namespace tessel {

namespace {

// [main-thread]
bool save(const clap_plugin_t* p, const clap_ostream_t* stream) {
  const ClapPlugin& s = clap_plugin_object(p);
  assert_main_thread(s.host);
  const PluginInstance& inst = s.instance;
  const std::string document = save_state_document(*inst.params(), *inst.editor_state(), *inst.alignment());
  const auto write = [](void* ctx, const void* buffer, std::uint64_t size) {
    const auto* out = static_cast<const clap_ostream_t*>(ctx);
    return out->write(out, buffer, size);
  };
  return write_state_stream(write, const_cast<clap_ostream_t*>(stream), document);
}

// [main-thread]
bool load(const clap_plugin_t* p, const clap_istream_t* stream) {
  ClapPlugin& s = clap_plugin_object(p);
  assert_main_thread(s.host);
  const auto read = [](void* ctx, void* buffer, std::uint64_t size) {
    const auto* in = static_cast<const clap_istream_t*>(ctx);
    return in->read(in, buffer, size);
  };
  const auto document = read_state_stream(read, const_cast<clap_istream_t*>(stream));
  PluginInstance& inst = s.instance;
  if (!document || !load_state_document(*inst.params(), *inst.editor_state(), *inst.alignment(), *document))
    return false;
  const bool ok = inst.reinitialize_after_load();
  // Automation lanes and generic editors show the loaded values.
  if (s.host.params && s.host.params->rescan) s.host.params->rescan(s.host.host, CLAP_PARAM_RESCAN_VALUES);
  return ok;
}

bool CLAP_ABI state_save(const clap_plugin_t* p, const clap_ostream_t* stream) {
  if (!stream || !stream->write) return false;
  return guard_host_call(false, [p, stream] { return save(p, stream); });
}

// A load that throws half way has set some values and not others, as a load that fails its
// re-initialize has; the host sees a failed load either way.
bool CLAP_ABI state_load(const clap_plugin_t* p, const clap_istream_t* stream) {
  if (!stream || !stream->read) return false;
  return guard_host_call(false, [p, stream] { return load(p, stream); });
}

}  // namespace

const clap_plugin_state_t STATE_EXTENSION = {state_save, state_load};

}  // namespace tessel
