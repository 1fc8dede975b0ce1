// The dialog templates of the wizard's eleven pages: 286 × 190 dialog
// units in Arial 9, each push button owner-drawn for its SkinButton.
#pragma once

#include <vector>

#include "platform/user/resources.h"

namespace kq_setup {

constexpr char kWizardTitle[] = "Kovra Quillet Setup Wizard";

const std::vector<kq::DialogTemplate>& PageTemplates();

}  // namespace kq_setup
