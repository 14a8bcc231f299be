#include "patch/manifest.hpp"

namespace tidewell {

json::ReadResult<Manifest> manifest_from_json(std::string_view body) { return json::read<Manifest>(body); }

}  // namespace tidewell
