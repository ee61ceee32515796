// The words of a page for its invisible text layer, read from its image
// on worker threads while the next pages are decoded.
#pragma once

#include <future>
#include <string>

#include "engine/build_ui.h"
#include "pdf/pdflib.h"
#include "settings/conversion_settings.h"

namespace qb {

// Recognition reads pages at no more than this resolution.
constexpr int kRecognitionDpi = 300;

// Starts reading the text of `image` (loaded, not yet placed) as the page
// shows it. An invalid future, after a one-line warning, when the page
// cannot be read: it then stays a picture.
std::shared_future<pdf::PlacedText> StartPageText(
    pdf::PDF* doc, int image, const ConversionSettings& settings, BuildUi& ui,
    const std::string& source);

// Ends the reader threads and frees their recognisers once every page
// they took is read; the next page starts them again. Called when a run
// ends, while the recogniser's own process-wide state still stands.
void StopTextReaders();

}  // namespace qb
