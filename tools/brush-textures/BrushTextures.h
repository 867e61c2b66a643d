#pragma once
// Procedural brush textures. Each texture is a shape in its alpha channel (colour white)
// made by a seeded recipe, so the same name always gives the same pixels.
#include <QImage>

#include <string>
#include <vector>

namespace brushtextures {

// Names of every recipe, in catalog order ("chalk_0" ... "texture_6", "pencil", "crayon").
std::vector<std::string> textureNames();

// The texture for a name: RGBA8888, straight alpha, white. A null image for an unknown name.
QImage makeTexture(const std::string& name);

// All textures side by side, dark on paper, each with its name under it.
// Needs a QGuiApplication for the labels' font.
QImage makeContactSheet(const std::vector<std::string>& names);

}  // namespace brushtextures
