/*
 * Computes 2D transforms through the parent chain and moves objects within the hierarchy. Nothing
 * is cached: world values are worked out from the local ones at each call, and world setters
 * convert back into the parent's space. The x and y axes go through matrices, while z is only
 * scaled and offset. Each GameObject is owned by exactly one list, its parent's children or its
 * scene's roots, and SetParent carries that ownership from one to the other through Detach.
 */
#include "engine/core/transform.h"

#include "engine/core/component_lifecycle.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace km {

namespace {

constexpr float kDegreesToRadians = std::numbers::pi_v<float> / 180.0f;
constexpr float kSingularDeterminant = 1e-12f;

// A divisor within 1e-9 of zero leaves the value as it is, so a zero scale does not produce
// infinities.
float SafeDivide(float value, float by) {
    return std::fabs(by) > 1e-9f ? value / by : value;
}

} // namespace

Matrix2D Matrix2D::TRS(Vector2 translation, float rotationDegrees, Vector2 scale) {
    const float radians = rotationDegrees * kDegreesToRadians;
    const float cs = std::cos(radians);
    const float sn = std::sin(radians);
    // Scales first, then rotates, then moves. With 90 degrees and scale (2, 1), the point (1, 0)
    // lands at (0, 2) plus the translation.
    return {cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y, translation.x, translation.y};
}

// The product applies o first and this map second, which is why WorldMatrix puts each parent on
// the left.
Matrix2D Matrix2D::operator*(const Matrix2D& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

Matrix2D Matrix2D::Inverse() const {
    const float det = a * d - b * c;
    if (std::fabs(det) < kSingularDeterminant) {
        return {};
    }
    const float inv = 1.0f / det;
    const float ia = d * inv;
    const float ib = -b * inv;
    const float ic = -c * inv;
    const float id = a * inv;
    // The translation is undone in the inverted axes: it is the negated offset passed through the
    // new 2x2 part.
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

Transform::Transform(GameObject* owner) : gameObject_(owner) {}

Transform::~Transform() = default;

std::weak_ptr<void> Transform::WeakToken() const {
    return gameObject_->WeakToken();
}

Matrix2D Transform::LocalMatrix() const {
    return Matrix2D::TRS(localPosition_.xy(), localRotationDegrees_, localScale_.xy());
}

Matrix2D Transform::WorldMatrix() const {
    Matrix2D m = LocalMatrix();
    for (const Transform* t = parent_; t; t = t->parent_) {
        m = t->LocalMatrix() * m;
    }
    return m;
}

Vector3 Transform::TransformPoint(Vector3 localPoint) const {
    Vector3 p = localPoint;
    for (const Transform* t = this; t; t = t->parent_) {
        const Vector2 xy = t->LocalMatrix().Apply(p.xy());
        // A point with z 2 under a transform at z 5 with z scale 3 comes out at 5 + 2 * 3 = 11.
        p = {xy.x, xy.y, t->localPosition_.z + p.z * t->localScale_.z};
    }
    return p;
}

Vector3 Transform::InverseTransformPoint(Vector3 worldPoint) const {
    std::vector<const Transform*> chain;
    for (const Transform* t = this; t; t = t->parent_) {
        chain.push_back(t);
    }
    Vector3 p = worldPoint;
    // The chain was gathered from this transform up to the root, and is undone from the root down,
    // since the root's map was applied last. A level with a singular matrix passes x and y through
    // unchanged, its translation included.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Transform* t = *it;
        const Vector2 xy = t->LocalMatrix().Inverse().Apply(p.xy());
        p = {xy.x, xy.y, SafeDivide(p.z - t->localPosition_.z, t->localScale_.z)};
    }
    return p;
}

Vector3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vector3 worldPosition) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(worldPosition) : worldPosition;
}

// The sum is not wrapped: 350 under a parent at 20 gives 370.
float Transform::rotationDegrees() const {
    float degrees = 0.0f;
    for (const Transform* t = this; t; t = t->parent_) {
        degrees += t->localRotationDegrees_;
    }
    return degrees;
}

void Transform::SetRotationDegrees(float worldDegrees) {
    localRotationDegrees_ = worldDegrees - (parent_ ? parent_->rotationDegrees() : 0.0f);
}

Vector3 Transform::lossyScale() const {
    Vector3 s = localScale_;
    for (const Transform* t = parent_; t; t = t->parent_) {
        s = Vector3::Scale(s, t->localScale_);
    }
    return s;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) {
        t = t->parent_;
    }
    return t;
}

// The parent comes first; the scene's roots count only for an object without one. Null means that
// neither owns it.
std::vector<std::unique_ptr<GameObject>>* Transform::OwnerList() const {
    if (parent_) {
        return &parent_->children_;
    }
    return gameObject_->scene_ ? &gameObject_->scene_->roots_ : nullptr;
}

// Hands ownership to the caller: dropping the result destroys the GameObject and this transform
// with it. The result is null when no list held the object.
std::unique_ptr<GameObject> Transform::Detach() {
    std::unique_ptr<GameObject> owned;
    if (auto* list = OwnerList()) {
        auto it =
            std::find_if(list->begin(), list->end(), [&](const auto& p) { return p.get() == gameObject_; });
        if (it != list->end()) {
            owned = std::move(*it);
            list->erase(it);
        }
    }
    parent_ = nullptr;
    gameObject_->scene_ = nullptr;
    return owned;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) {
        return;
    }
    // Must come before Detach: a subtree hung below itself would own itself, and the walks up the
    // parents would never end.
    if (newParent && (newParent == this || newParent->IsChildOf(this))) {
        TQDebug::LogProblem("Transform::SetParent: \"" + gameObject_->name + "\" cannot be its own ancestor");
        return;
    }
    // The world values and the scene are read now because Detach clears parent_ and scene_, on
    // which they depend.
    const Vector3 worldPos = position();
    const float worldRot = rotationDegrees();
    const Vector3 worldScale = lossyScale();
    Scene* scene = gameObject_->scene();

    std::unique_ptr<GameObject> owned = Detach();
    if (!owned) {
        return; // not owned by anything: being torn down
    }
    if (newParent) {
        parent_ = newParent;
        newParent->children_.push_back(std::move(owned));
    } else {
        gameObject_->scene_ = scene;
        scene->roots_.push_back(std::move(owned));
    }
    // Runs after the new parent is set, since the setters convert through it. A world scale of 6
    // under a parent scale of 2 becomes a local 3.
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotationDegrees(worldRot);
        const Vector3 parentScale = parent_ ? parent_->lossyScale() : Vector3::One();
        localScale_ = {SafeDivide(worldScale.x, parentScale.x), SafeDivide(worldScale.y, parentScale.y),
                       SafeDivide(worldScale.z, parentScale.z)};
    }
    // Comes last, when the owning list, the parent and the local values are all in place.
    ComponentLifecycle::RefreshHierarchy(gameObject_);
}

Transform* Transform::GetChild(std::size_t index) const {
    return index < children_.size() ? children_[index]->transform() : nullptr;
}

Transform* Transform::Find(std::string_view nameOrPath) const {
    const Transform* current = this;
    while (!nameOrPath.empty()) {
        const std::size_t slash = nameOrPath.find('/');
        const std::string_view part = nameOrPath.substr(0, slash);
        nameOrPath = slash == std::string_view::npos ? std::string_view{} : nameOrPath.substr(slash + 1);
        const Transform* next = nullptr;
        // The first child with the name wins and there is no going back: if two children are
        // called "A", "A/B" searches only the first. An empty path finds nothing, and "A/" finds
        // the same as "A".
        for (const auto& child : current->children_) {
            if (child->name == part) {
                next = child->transform();
                break;
            }
        }
        if (!next) {
            return nullptr;
        }
        current = next;
    }
    return current == this ? nullptr : const_cast<Transform*>(current);
}

// A transform counts as a child of itself here.
bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_) {
        if (t == ancestor) {
            return true;
        }
    }
    return false;
}

int Transform::GetSiblingIndex() const {
    if (auto* list = OwnerList()) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            if ((*list)[i].get() == gameObject_) {
                return static_cast<int>(i);
            }
        }
    }
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    auto* list = OwnerList();
    if (!list || list->empty()) {
        return;
    }
    const int from = GetSiblingIndex();
    // The target is the index after the move. In A, B, C, D, moving A to 2 first leaves B, C, D
    // and then gives B, C, A, D; an index of 9 is clamped to 3.
    const int to = std::clamp(index, 0, static_cast<int>(list->size()) - 1);
    // Moved out before the erase, which would otherwise destroy the object.
    std::unique_ptr<GameObject> moving = std::move((*list)[from]);
    list->erase(list->begin() + from);
    list->insert(list->begin() + to, std::move(moving));
}

void Transform::SetAsLastSibling() {
    if (auto* list = OwnerList()) {
        // The list still contains this object, so its last place is the size minus one.
        SetSiblingIndex(static_cast<int>(list->size()) - 1);
    }
}

} // namespace km
