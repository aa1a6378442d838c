// Shared steps of the payload extraction and the road.
#pragma once

namespace updt {

enum class SasToolBy { Move, Copy };

// Replaces the volume's "sas_fw_upgrade_tool" with the one in updateDir, when that has one: the
// volume's old copy is removed ("rm -rf"), then the update's is moved ("mv -f", the extraction)
// or copied ("cp -rf", the post-action of a small update). Failures are logged only.
void ReplaceSasTool(const char *updateDir, SasToolBy how);

} // namespace updt
