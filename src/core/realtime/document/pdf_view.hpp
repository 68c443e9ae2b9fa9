#pragma once
#include "core/base/json.hpp"

namespace realtime::document {

// The reading record of a PDF material: its stored "pdfView" when present and not null, otherwise
// the default centred on the material's page at zoom 1, without a controller. Never fails.
base::json::Json pdf_view(const base::json::Json& material);

}  // namespace realtime::document
