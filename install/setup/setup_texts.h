// The texts of the wizard that are the product's own choice: the licence,
// the welcome page's warning and feature list, the partner pages' texts,
// and the web addresses behind the link labels.
#pragma once

namespace kq_setup {

// The licence agreement that the licence page shows, lines ended "\r\n".
const char* GetLicenceText();

constexpr char kWelcomeWarning[] =
    "Please close all other programs before you continue, so that Setup can install the "
    "printer without restarting your computer.";
constexpr char kWelcomeFeatures[] =
    "Kovra Quillet lets you:\r\n"
    "- make a PDF file from anything you can print, through the Kovra Quillet Printer;\r\n"
    "- turn images and PDF files into new PDF files;\r\n"
    "- start a conversion from the Start menu.";
constexpr char kProductLinkText[] = "Kovra Quillet on the web";

constexpr char kPartnerHeadlineText[] = "Add the partner's free browser toolbar";
constexpr char kPartnerSublineText[] = "Search the web from any page you visit";
constexpr char kPartnerOffer[] =
    "Kovra Quillet comes with the partner's browser toolbar. It adds a search field to your "
    "browser; you can remove it at any time like any other program.";
constexpr char kPartnerSearchChoice[] = "Make the partner's search my browser's search provider";
constexpr char kPartnerHomePageChoice[] = "Make the partner's site my browser's home page";
constexpr char kPartnerConsent[] =
    "By clicking Next you install the partner's browser toolbar and accept its licence "
    "agreement and privacy policy:";
constexpr char kPartnerLicenceLinkText[] = "Licence agreement";
constexpr char kPartnerPrivacyLinkText[] = "Privacy policy";
constexpr char kMakerSiteLinkText[] = "Kovra Software";

constexpr char kConflictTitle[] = "A toolbar of the partner's network is already installed";
constexpr char kConflictText[] =
    "Setup found a browser toolbar of the partner's network on this computer. The partner's "
    "browser toolbar cannot be installed beside it.";
constexpr char kConflictAdvice[] =
    "Please uninstall that toolbar yourself (Control Panel, Add or Remove Programs), then "
    "click Retry. Click Exit to end Setup.";

constexpr char kProductPageUrl[] = "https://www.kovra.example/quillet/";
constexpr char kMakerSiteUrl[] = "https://www.kovra.example/";
constexpr char kPartnerLicenceUrl[] = "https://www.partner.example/toolbar/licence.html";
constexpr char kPartnerPrivacyUrl[] = "https://www.partner.example/privacy.html";

}  // namespace kq_setup
