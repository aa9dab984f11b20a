/*
 * Looks each service up before creating it, so a second call keeps the first's instances; the
 * locator comes first because loading translations needs it.
 */
#include "engine/render/presentation.h"

#include "engine/core/context.h"
#include "engine/render/asset_locator.h"
#include "engine/text/font_library.h"
#include "engine/text/translation.h"

namespace zk {

void install_presentation(Context& context, std::string_view compiled_asset_dir,
                          const std::string& locale) {
  AssetLocator* assets = context.find<AssetLocator>();
  if (!assets) assets = &context.emplace<AssetLocator>(AssetLocator::discover(compiled_asset_dir));
  Translation* tr = context.find<Translation>();
  if (!tr) {
    tr = &context.emplace<Translation>();
    tr->load(*assets);
  }
  // Also reaches a Translation that was already there; an empty locale leaves its current one.
  if (!locale.empty()) tr->set_locale(locale);
  if (!context.find<FontLibrary>()) context.emplace<FontLibrary>();
}

}  // namespace zk
