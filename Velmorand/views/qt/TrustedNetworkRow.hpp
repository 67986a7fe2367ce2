#pragma once

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <vector>

#include "Platform/MainLoop.hpp"
#include "Velmorand/views/TrustedNetworkRowModel.hpp"
#include "Velmorand/views/ViewRefresh.hpp"
#include "Velmorand/views/qt/SettingsRows.hpp"

namespace Velmorand {

// The switch for the network the computer is on now, and a Forget button for each other
// trusted network.
class TrustedNetworkRow : public QWidget {
    Q_OBJECT
public:
    TrustedNetworkRow(MainLoop& loop, TrustedNetworkRowModel model, QWidget* parent = nullptr);

private:
    void refresh();

    TrustedNetworkRowModel model_;
    SwitchRow* switch_;
    QLabel* caption_;
    QVBoxLayout* list_;
    std::vector<TrustedNetworkRowModel::Listed> shownList_;
    std::vector<QWidget*> listedRows_;
    ViewRefresh refresh_;
};

}  // namespace Velmorand
