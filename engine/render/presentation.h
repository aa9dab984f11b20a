#pragma once

#include <string>
#include <string_view>

namespace zk {

class Context;

// Puts the presentation services into a context if they are not there yet: the AssetLocator
// (discovered, see AssetLocator::discover), the Translation (loaded from asset/i18n, locale set
// when `locale` is "zh" or "en") and the FontLibrary (opened lazily). Nothing here needs a window.
void install_presentation(Context& context, std::string_view compiled_asset_dir,
                          const std::string& locale = {});

}  // namespace zk
