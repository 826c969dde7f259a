/*
 * Gives the chart-picture interface its virtual destructor, defaulted out of line.
 */
#include "CurveChartPictures.h"

CurveChartPictures::~CurveChartPictures() = default;
