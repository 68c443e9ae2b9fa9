#pragma once
// The settled check on a class at rest at the shared document's limits (4,096 strokes, 128
// materials, 512 texts) in one offscreen window, as the self-checks poll it, against building
// the status record of the same view.
namespace cloud_bench {

void run_settled_check();

}  // namespace cloud_bench
