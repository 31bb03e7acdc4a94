#pragma once

#include "ISellerAlert.h"

#include <functional>
#include <mutex>
#include <vector>

// The seller's alert without a desktop: each alert printed as a line of the
// console run (when given a printer) and kept for a look afterwards.
class HeadlessSellerAlert : public ISellerAlert
{
public:
    explicit HeadlessSellerAlert(std::function<void(const QString&)> printer = {});

    void handOff(const HandOff& alert) override;
    void handOffReleased(const HandOff& alert) override;

    std::vector<HandOff> handOffs() const;
    std::vector<HandOff> released() const;

private:
    std::function<void(const QString&)> m_printer;
    mutable std::mutex m_mutex;
    std::vector<HandOff> m_handOffs;
    std::vector<HandOff> m_released;
};
