#pragma once
// A nested inline namespace names its whole path: high::low is not low.
namespace high::inline low {}
namespace low::inline part {}
