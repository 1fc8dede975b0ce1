#include "install/setup/setup_resources.h"

#include "install/setup/page_ids.h"
#include "install/setup/page_templates.h"
#include "platform/user/resources.h"
#include "setup_pictures.h"

namespace kq_setup {
namespace {

kq::BitmapResource Bitmap(int id, const kq_art::ArtPicture& picture) {
  return {id, picture.width, picture.height, picture.bmp};
}

kq::IconResource Icon(int id, const kq_art::ArtPicture& picture) {
  return {id, picture.width, picture.bmp};
}

const kq::ProgramResources& SetupResources() {
  static const kq::ProgramResources resources = {
      PageTemplates(),
      {
          Bitmap(kSplashBitmap, kq_art::kSplashPicture),
          Bitmap(kSideBitmap, kq_art::kSidePicture),
          Bitmap(kWelcomeTitleBitmap, kq_art::kWelcomeTitlePicture),
          Bitmap(kInterruptedTitleBitmap, kq_art::kInterruptedTitlePicture),
          Bitmap(kBannerBitmap, kq_art::kBannerPicture),
          Bitmap(kSuccessTitleBitmap, kq_art::kSuccessTitlePicture),
          Bitmap(kPartnerBitmap, kq_art::kPartnerPicture),
      },
      {
          Icon(kSetupIcon, kq_art::kSetupIconPicture),
          Icon(kWarningIcon, kq_art::kWarningIconPicture),
      },
  };
  return resources;
}

}  // namespace

void RegisterSetupResources(HINSTANCE instance) {
  kq::RegisterResources(instance, &SetupResources());
}

}  // namespace kq_setup
