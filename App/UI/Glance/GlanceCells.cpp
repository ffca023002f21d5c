#include "App/UI/Glance/GlanceCells.hpp"

namespace morrowlake {

GlanceCells::GlanceCells(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); }

QSize GlanceCells::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void GlanceCells::resizeEvent(QResizeEvent*) {
    const std::vector<QRect> geometries = cellGeometries();
    for (size_t index = 0; index < cells_.size() && index < geometries.size(); ++index)
        cells_[index]->setGeometry(geometries[index]);
}

}  // namespace morrowlake
