#pragma once
// A parameter image made from a CSV listing: the listing gives the records,
// in its order; the header fields, the optional-software counter table and
// the image size come from a base image (the image the listing was made
// from, as the printer holds it), or from a New image of the machine type
// when there is none. A listing of an image, read back onto that image,
// builds exactly the bytes the image itself builds: nothing the listing does
// not show (the counters, the size) is lost on the way.

#include "core/params/CsvListing.h"
#include "core/params/ModelData.h"
#include "core/params/QelParamData.h"

#include <string_view>

namespace qel {

// Fills `out` (its language stays) with the header, counters and ImageSize
// of `base`, or of NewImage(type) when `base` is null, and the records of
// `listing`. False with the line and reason when a row does not read; `out`
// then holds the rows read before it. The image is not built: BuildImage
// refuses records that do not fit ImageSize (see EncodedSize).
bool ImageFromCsv(std::string_view listing, const TQELParamData* base, const TModelData& type,
                  std::string_view language, TQELParamData& out, CsvReadError& error);

} // namespace qel
