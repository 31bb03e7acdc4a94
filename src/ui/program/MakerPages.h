#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// The pages of the program's maker that the program opens in the system's web
// browser. The remote settings give the help and news addresses; when they
// give none (the service is not set up or not reachable) the maker's own pages
// of the "[Service]" section of the INI file stand in.
namespace MakerPages {
// cHelpUrl, else "HelpPage"; empty when neither is set.
QString help();
// cNewUrl, else "NewsPage"; empty when neither is set.
QString news();
// "KeyHelpPage": how to get a shop's API keys; empty when not set.
QString shopKeyHelp();
} // namespace MakerPages

// How the system's web browser is asked to open a page; tests stand in for it.
std::function<bool(const QUrl&)>& browserOpener();
