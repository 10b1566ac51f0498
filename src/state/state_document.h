// The saved state as a document: the nine parameter values, the editor size and the held
// alignment, written as compact JSON and read back. Projects outlive versions, so the bytes written
// and the documents accepted are fixed; no CLAP types here.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/chain.h"
#include "core/param_table.h"
#include "shared/editor_size.h"
#include "tessel_version.h"

namespace tessel {

// The release that writes the document; loading reads every version so far the same way.
inline constexpr std::string_view STATE_VERSION = TESSEL_VERSION;

// Everything a save writes: unmodulated plain values in parameter order.
struct SavedState {
  std::array<double, PARAM_COUNT> params{};
  EditorSize editor{};
  Fit fit{};
};

// What a document that parsed carries; absent entries leave the instance's values alone. Its
// "version" is only checked to be a string: every version so far is read the same way.
struct LoadedState {
  std::array<std::optional<double>, PARAM_COUNT> params;  // plain values, not yet clamped
  std::optional<EditorSize> editor;
  std::optional<Fit> fit;  // exactly as read, unsanitised
};

// [main-thread] {"version":TESSEL_VERSION,"params":{...},"fields":{"editor":"...","tessel-fit":"..."}},
// keys in ascending byte order, no whitespace.
std::string write_state_document(const SavedState& state);

// [main-thread] Nothing when the text is not one JSON object with "params" and "fields" objects
// (a repeated top-level key, or a "version" that is not a string, also fails). Inside them,
// entries that are not parameter ids, values of the wrong kind, enumeration ids that name no
// variant and broken "editor" or "tessel-fit" documents are skipped.
std::optional<LoadedState> read_state_document(std::string_view text);

// [any-thread] The inner documents of "fields".
std::string write_editor_document(EditorSize size);
std::string write_fit_document(const Fit& fit);
// [any-thread] Strict: the whole text must be one value. {"size":[w,h]} with 32-bit unsigned
// integers; keys other than "size" are skipped, a repeated key fails.
std::optional<EditorSize> read_editor_document(std::string_view text);
// [any-thread] Strict: {"flip":bool,"count":unsigned,"sections":[4 sections]} with every key once
// (others skipped) or [flip, count, sections]; a section is {"fc":n,"q":n} or [fc, q], its
// numbers finite as 32-bit floats. Exactly four sections.
std::optional<Fit> read_fit_document(std::string_view text);

}  // namespace tessel
