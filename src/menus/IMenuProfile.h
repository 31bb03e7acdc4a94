#pragma once

#include <QString>

// What the menu dialogue needs from the seller account's profile. The account
// profiles implement it; the dialogue only reads.
class IMenuProfile
{
public:
    virtual ~IMenuProfile() = default;
    // The seller account name (passed to plug-ins as the operator).
    virtual QString sellerAccountName() const = 0;
    // Name of the reply menu bound to the account; empty or "-" for none.
    virtual QString boundMenuName() const = 0;
};

// A profile given by value, for the command line and the tester.
class MenuProfileInfo : public IMenuProfile
{
public:
    MenuProfileInfo() = default;
    MenuProfileInfo(QString seller, QString menuName)
        : m_seller(std::move(seller)), m_menu(std::move(menuName))
    {
    }
    QString sellerAccountName() const override { return m_seller; }
    QString boundMenuName() const override { return m_menu; }

private:
    QString m_seller;
    QString m_menu;
};
