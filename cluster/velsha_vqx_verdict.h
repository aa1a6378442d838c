// The decision shared by the VM-cluster checks: is the new system compatible with the cluster?
#pragma once

namespace velsha::vqx {

enum class Verdict { Compatible, Incompatible, Error };

// The force marker makes every check take the incompatible branch; *result is the version
// comparison's own answer (0, 1 or 2), computed first.
Verdict Decide(int *result);

} // namespace velsha::vqx
