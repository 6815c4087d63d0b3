#pragma once

// The vendor's names and addresses, set here once for the whole program.
// tarnwick.example is a reserved name: nothing is ever reached there by tests.
namespace vendor {
inline constexpr char kProductName[] = "Tarnwick Pixelwright";
inline constexpr int kVersionCode = 160;
inline constexpr char kCompany[] = "Tarnwick";
inline constexpr char kProductKey[] = "pixwright";
// The vendor notice of the console banner and the default watermark text.
inline constexpr char kNotice[] = "Copyright \u00a9 Tarnwick Software";
inline constexpr char kWebAddress[] = "https://www.tarnwick.example/";
inline constexpr char kSupportMail[] = "support@tarnwick.example";
// The product's own pages: its home page and the user manual (the window's F1).
inline constexpr char kHomepageAddress[] = "https://www.tarnwick.example/pixelwright/";
inline constexpr char kManualAddress[] = "https://www.tarnwick.example/pixelwright/manual/";
// Opened when the program is uninstalled (pixwright -U) and the user asks for it.
inline constexpr char kUninstallAddress[] = "https://www.tarnwick.example/pixelwright/uninstall.html";
inline constexpr char kUpdateHost[] = "update.tarnwick.example";
inline constexpr int kUpdatePort = 80;
inline constexpr char kUpdatePath[] = "/files/pixwright.dat";
// Tests point the update check at a server of their own on 127.0.0.1.
inline constexpr char kUpdateAddressVariable[] = "PIXWRIGHT_UPDATE_ADDRESS";
} // namespace vendor
