/*
 * Gives the engine its own OpenGL context and lends the thread to it in nested
 * makeCurrent()/done() pairs. The outermost makeCurrent() remembers the context and surface that
 * were current, and the matching done() puts them back. The context joins Qt's global share group,
 * so prepareOpenGL() has to come before the application object and installQtContextProvider()
 * after it.
 */
#include "QtContextProvider.h"

#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLWidget>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <memory>

namespace platform::qt {
namespace {

QSurfaceFormat coreFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setAlphaBufferSize(8);
    return format;
}

class QtContextProvider final : public gpu::ContextProvider {
public:
    bool create() {
        surface_ = std::make_unique<QOffscreenSurface>();
        surface_->setFormat(coreFormat());
        surface_->create();
        context_ = std::make_unique<QOpenGLContext>();
        context_->setFormat(coreFormat());
        // Must be set before create(). The global share context is null unless sharing was
        // switched on before the application was made, and then no textures would be shared.
        context_->setShareContext(QOpenGLContext::globalShareContext());
        return context_->create() && surface_->isValid();
    }

    bool makeCurrent() override {
        // A nested call repeats the outermost result. The depth rises even on failure, so a failed
        // call needs its done() too.
        if (depth_++ > 0) return current_;
        QOpenGLContext* previous = QOpenGLContext::currentContext();
        // Our context is already current: with no previous context recorded, done() leaves it so.
        if (previous == context_.get()) {
            previousContext_ = nullptr;
            current_ = true;
            return true;
        }
        previousContext_ = previous;
        previousSurface_ = previous ? previous->surface() : nullptr;
        current_ = context_->makeCurrent(surface_.get());
        return current_;
    }

    // Puts back whatever context was current before, so a window's painting is undisturbed.
    void done() override {
        // Only the outermost done() restores: at depth 2 the first call just lowers it to 1. An
        // unmatched call is ignored.
        if (depth_ == 0 || --depth_ > 0) return;
        if (previousContext_ && previousSurface_) previousContext_->makeCurrent(previousSurface_);
        previousContext_ = nullptr;
        previousSurface_ = nullptr;
    }

private:
    std::unique_ptr<QOffscreenSurface> surface_;
    // Declared after the surface, so it is destroyed before it.
    std::unique_ptr<QOpenGLContext> context_;
    QOpenGLContext* previousContext_ = nullptr;
    QSurface* previousSurface_ = nullptr;
    int depth_ = 0;
    bool current_ = false;
};

}  // namespace

void prepareOpenGL() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QSurfaceFormat::setDefaultFormat(coreFormat());
}

void prepareWindowForOpenGL(QWidget& window) {
    // A window switches to OpenGL composition when its first OpenGL child arrives; a hidden
    // one that stays makes that happen before the native window exists.
    if (window.findChild<QOpenGLWidget*>("openGLReadiness")) return;
    // The window owns this child, and its name lets a second call find it and return early.
    auto* readiness = new QOpenGLWidget(&window);
    readiness->setObjectName("openGLReadiness");
    readiness->setAttribute(Qt::WA_DontShowOnScreen);
    readiness->hide();
}

bool installQtContextProvider() {
    auto provider = std::make_unique<QtContextProvider>();
    if (!provider->create()) return false;
    gpu::setContextProvider(std::move(provider));
    return true;
}

}  // namespace platform::qt
